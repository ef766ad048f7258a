// The seed of the tree on screen: shown after every Grow, fresh unless kept,
// typed to grow a tree again; a description and a seed grow the same
// segments and plant the same file in the window as `vimble plant --seed N`
// (Random(N), GrowTree, then the export drawing on from the same generator).

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "export/export_model.h"
#include "grow/growth.h"
#include "tree/safe_file.h"
#include "ui/level_page/grow_seed.h"
#include "ui/level_page/seed_box.h"
#include "ui/main_window/status_line.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

// Compares with == in list order and without tolerance, so two trees are the same here only when
// the five fields agree exactly at every index. A seed that led to slightly different coordinates
// would show up.
bool sameSegments(const SegmentList& a, const SegmentList& b) {
    // Has to come before the loop, which indexes b by the length of a.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const TSegment& x = a[i];
        const TSegment& y = b[i];
        if (!(x.StartPoint == y.StartPoint && x.EndPoint == y.EndPoint &&
              x.Diameter == y.Diameter && x.Parent == y.Parent && x.Level == y.Level))
            return false;
    }
    return true;
}

class SeedTest : public WindowTest {
  protected:
    SeedBox& seedBox() { return *window().statusLine->Seed; }
    // std::stoull throws when the box holds no digits, so calling this before a seed is shown
    // fails the test instead of comparing a made-up number.
    uint64_t shownSeed() { return std::stoull(seedBox().seedText().toStdString()); }
    // Goes through the focus and typed input as a user would, because typing is what is expected
    // to keep the seed. Tests that call setText() on the edit set the kept flag themselves.
    void typeSeed(const QString& seed) {
        seedBox().SeedEdit->setFocus();
        typeInto(seedBox().SeedEdit, seed);
    }
};

TEST_F(SeedTest, EveryGrowTakesAFreshSeedAndShowsIt) {
    addBranchingLevels(6);
    window().levelPage().growClicked();
    const uint64_t first = shownSeed();
    // Taken before the next Grow, which puts another tree into model.segments.
    const SegmentList first_tree = model.segments;
    window().levelPage().growClicked();
    EXPECT_NE(shownSeed(), first);
    EXPECT_FALSE(sameSegments(model.segments, first_tree));
    EXPECT_FALSE(seedBox().kept());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SeedTest, AKeptSeedGrowsTheSameTreeAgain) {
    addBranchingLevels(6);
    window().levelPage().growClicked();
    const uint64_t seed = shownSeed();
    const SegmentList tree = model.segments;
    // Ticked after the first Grow, so the seed that is kept is the one that Grow put into the box.
    seedBox().KeepBox->setChecked(true);
    window().levelPage().growClicked();
    EXPECT_EQ(shownSeed(), seed);
    EXPECT_TRUE(sameSegments(model.segments, tree));
}

TEST_F(SeedTest, ATypedSeedGrowsAndPlantsWhatTheCommandLineDoes) {
    addBranchingLevels(6);
    typeSeed(QStringLiteral("4242"));
    EXPECT_TRUE(seedBox().kept()) << "typing a seed keeps it";
    window().levelPage().growClicked();
    // The text after << is evaluated only when the assertion fails, so at(0) is not reached while
    // the list is empty.
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts().at(0);
    // The answer has to be queued before the click: saveFile() takes it from the front of the
    // queue during the click, and an empty queue fails the test.
    dialogs.save_answers.push_back(FileAnswer{qpath("window.cob"), 1});
    window().filePage().plantClicked();
    // Plant again: the same tree plants the same file every time.
    dialogs.save_answers.push_back(FileAnswer{qpath("again.cob"), 1});
    window().filePage().plantClicked();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts().at(0);

    // What `vimble plant TREE OUT --seed 4242` does with the same levels.
    Random rnd(4242);
    SegmentList segments;
    // GrowTree and ExportModel share rnd in this order. A new Random(4242) for the export would
    // start the sequence over and not stand where the growing left it.
    GrowTree(model.levels, segments, rnd);
    EXPECT_TRUE(sameSegments(model.segments, segments));
    ExportModel(ModelFormat::Cob, path("command-line.cob"), segments, model.levels, model.shapes,
                rnd);
    const std::string expected = readWholeFile(path("command-line.cob"));
    EXPECT_EQ(readWholeFile(path("window.cob")), expected);
    // The second Plant has to start from the state the generator had after growing. If it went on
    // from where the first export stopped, it would draw later numbers than the command line does.
    EXPECT_EQ(readWholeFile(path("again.cob")), expected);
}

TEST_F(SeedTest, ASeedThatIsNoNumberStopsGrow) {
    addBranchingLevels(6);
    // No text at all, 2^64, which is one more than 64 bits hold, and a blank between digits.
    for (const char* typed : {"", "18446744073709551616", "12 34"}) {
        dialogs.messages.clear();
        seedBox().SeedEdit->setText(QString::fromUtf8(typed));
        // Kept, so that Grow has to use the text in the box; otherwise it would take a fresh seed
        // and the bad text would not matter.
        seedBox().setKept(true);
        window().levelPage().growClicked();
        ASSERT_EQ(dialogs.texts(), std::vector<std::string>{invalidSeedText(typed)}) << typed;
        EXPECT_TRUE(model.segments.empty()) << typed;
    }
    // Blanks around the digits are no part of the number.
    dialogs.messages.clear();
    // The largest 64-bit value, one below the number refused above. The box is still kept from the
    // loop, and after Grow it shows the digits without the blanks.
    seedBox().SeedEdit->setText(QStringLiteral(" 18446744073709551615 "));
    window().levelPage().growClicked();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(seedBox().seedText().toStdString(), "18446744073709551615");
}

TEST_F(SeedTest, TheStatusLineCountsTheGrownTree) {
    addBranchingLevels(6);
    EXPECT_EQ(window().statusLine->shownText().toStdString(), "No tree grown");
    window().levelPage().growClicked();
    const std::string shown = window().statusLine->shownText().toStdString();
    // The list holds one entry more than the line counts, hence the 1 taken off.
    const std::string segments = std::to_string(model.segments.size() - 1) + " segments";
    // rfind() with position 0 can match only at the start, so this checks a prefix. The time at
    // the end differs from run to run and is left out.
    EXPECT_EQ(shown.rfind("3 levels \u00b7 " + segments + " \u00b7 ", 0), 0u) << shown;
    EXPECT_NE(shown.find(" leaves \u00b7 "), std::string::npos) << shown;

    dialogs.save_answers.push_back(FileAnswer{qpath("tree.cob"), 1});
    window().filePage().plantClicked();
    const std::string planted = window().statusLine->shownText().toStdString();
    EXPECT_EQ(planted.rfind("Planted tree.cob: ", 0), 0u) << planted;
    EXPECT_NE(planted.find(" vertices, "), std::string::npos) << planted;

    dialogs.question_answers.push_back(SaveAnswer::kDiscard);
    window().filePage().newClicked();
    EXPECT_EQ(window().statusLine->shownText().toStdString(), "No tree grown");
}

TEST(StatusText, LargeCountsKeepTheLineShort) {
    // Three digits are kept of a shortened count: 2735051 is 2.735051 million and becomes 2.74M.
    // The 0.0974 seconds are shown as 97 ms.
    GrownTreeFacts tree{5, 83197, 2735051, 0.0974, true};
    EXPECT_EQ(grownTreeText(tree).toStdString(),
              "5 levels \u00b7 83197 segments \u00b7 2.74M leaves \u00b7 97 ms");
    tree = GrownTreeFacts{1, 1, 1, 2.5, false};
    EXPECT_EQ(grownTreeText(tree).toStdString(),
              "1 level \u00b7 1 segment \u00b7 1 leaf \u00b7 stopped after 2.50 s");
    // Counts are written out up to 99999 and shortened from 100000. 999949 would round to 1000k at
    // three digits, so it moves up to 1.00M. The last count does not fit 32 bits.
    for (const auto& [n, shown] :
         std::vector<std::pair<int64_t, std::string>>{{99999, "99999"},
                                                      {100000, "100k"},
                                                      {123456, "123k"},
                                                      {999949, "1.00M"},
                                                      {45600000, "45.6M"},
                                                      {3210000000, "3.21G"}}) {
        tree = GrownTreeFacts{2, n, 0, 0, true};
        EXPECT_EQ(grownTreeText(tree).toStdString(),
                  "2 levels \u00b7 " + shown + " segments \u00b7 0 leaves \u00b7 0 ms");
    }
    EXPECT_EQ(plantedText(QStringLiteral("/x/tree.cob"), 1, 2).toStdString(),
              "Planted tree.cob: 1 vertex, 2 faces");
}

TEST(SeedText, DigitsThatFit64BitsAndNothingElse) {
    EXPECT_EQ(parseSeedText("0"), 0u);
    EXPECT_EQ(parseSeedText("\t 7 "), 7u);
    EXPECT_EQ(parseSeedText("18446744073709551615"), UINT64_MAX);
    // std::stoull would accept several of these: it reads a sign, turning -1 into
    // 18446744073709551615, and takes the 1 of "1e3" and leaves the rest.
    for (const char* bad : {"", " ", "-1", "+1", "1e3", "0x10", "18446744073709551616", "1 2"})
        EXPECT_EQ(parseSeedText(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vimble::ui::testing
