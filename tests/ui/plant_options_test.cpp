// What else the Plant dialog asks besides the leaves: how many levels of
// detail, an impostor and compression. The choices reach the model for the
// types that can hold them, the others plant as they always did, and the
// choices are kept in the settings file for the next run.

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/formats/obj_writer.h"
#include "export/lod/lod_levels.h"
#include "tree/safe_file.h"
#include "ui/file_page/plant_dialog.h"
#include "ui/platform/qt_dialogs.h"
#include "ui/settings/program_settings.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The JSON chunk of a glb file.
std::string glbJson(const std::string& glb) {
    // The JSON text begins at byte 20, after a 12-byte file header and the chunk's own length and
    // type words. Anything shorter, or without the glTF magic, gives an empty string.
    if (glb.size() < 20 || glb.compare(0, 4, "glTF") != 0)
        return {};
    uint32_t length = 0;
    // The chunk length sits at byte 12. Copying it out avoids a misaligned read and takes it in
    // the host's byte order, which must be little-endian like the file.
    std::memcpy(&length, glb.data() + 12, 4);
    return glb.substr(20, length);
}

// Each test grows a tree first and then plants it one or more times. The choices carry over from
// one plant to the next within a test, so the order of the plant calls matters.
class PlantOptionsTest : public WindowTest {
  protected:
    void growLeafyTree() {
        addBranchingLevels(4);
        window().levelPage().growClicked();
        ASSERT_TRUE(dialogs.messages.empty());
    }
    // Plants `name` answering the dialog's choices with `choices` (those
    // left out as offered).
    void plant(const char* name, std::vector<int> choices) {
        // The filter index is 1 for every name, whatever its extension. The tests still get glb,
        // OBJ, COB and DXF files, so here the extension in the name settles the format.
        FileAnswer answer{qpath(name), 1};
        answer.choices = std::move(choices);
        // The answer has to be queued before the click, because the dialog takes it while
        // plantClicked runs.
        dialogs.save_answers.push_back(answer);
        window().filePage().plantClicked();
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    }
    // What the last dialog was given to show, before its answer was applied. Fetch it again after
    // another plant, as the reference belongs to the earlier dialog's record.
    const std::vector<FileDialogChoice>& offered() {
        EXPECT_FALSE(dialogs.save_dialogs.empty());
        return dialogs.save_dialogs.back().choices;
    }
};

constexpr int kOutlines = 0;
constexpr int kOff = 0;
constexpr int kOn = 1;
// The entry of the levels list for n levels.
constexpr int levelsEntry(int n) {
    // The list counts from 0 and the levels from 1, so three levels are entry 2.
    return n - 1;
}

TEST_F(PlantOptionsTest, TheDialogOffersLevelsImpostorAndCompressionOffAtFirst) {
    growLeafyTree();
    plant("tree.glb", {});
    const std::vector<FileDialogChoice>& choices = offered();
    // Leaves, levels, impostor and compression. This is fatal on a mismatch because the lines
    // below index into the list.
    ASSERT_EQ(choices.size(), 4u);
    const FileDialogChoice& levels = choices[kLevelsChoice];
    EXPECT_EQ(levels.label.toStdString(), "Levels of &detail:");
    ASSERT_EQ(levels.items.size(), kMaxLevelsOfDetail);
    EXPECT_TRUE(levels.items[0].startsWith(QStringLiteral("1 ")));
    EXPECT_EQ(levels.items[kMaxLevelsOfDetail - 1], QString::number(kMaxLevelsOfDetail));
    EXPECT_EQ(levels.selected, levelsEntry(1));
    // Check boxes, named with the types that hold what they make.
    for (const auto& [choice, types] :
         {std::pair{kImpostorChoice, "(glTF, OBJ)"}, std::pair{kCompressChoice, "(glTF)"}}) {
        // A choice without items is a check box, and its selected value is then 0 or 1 instead of
        // a list entry.
        EXPECT_TRUE(choices[choice].items.isEmpty());
        EXPECT_EQ(choices[choice].selected, kOff);
        EXPECT_THAT(choices[choice].label.toStdString(), HasSubstr(types));
        EXPECT_FALSE(choices[choice].tool_tip.isEmpty());
    }
    // A plain glb file: one level and no compression.
    const std::string json = glbJson(readWholeFile(path("tree.glb")));
    // With a single level not even Tree_LOD0 appears, so the shared prefix is enough to look for.
    EXPECT_THAT(json, Not(HasSubstr("Tree_LOD")));
    EXPECT_THAT(json, Not(HasSubstr("EXT_meshopt_compression")));
}

TEST_F(PlantOptionsTest, TheChoicesReachTheModelsThatHoldThem) {
    growLeafyTree();
    // Three levels, an impostor as the fourth, compressed.
    plant("levels.glb", {kOutlines, levelsEntry(3), kOn, kOn});
    const std::string json = glbJson(readWholeFile(path("levels.glb")));
    // Three levels take the numbers 0 to 2 and the impostor follows as 3, so a node numbered 4
    // would be one too many.
    for (const char* node : {"\"Tree_LOD0\"", "\"Tree_LOD2\"", "\"Tree_LOD3\""})
        EXPECT_THAT(json, HasSubstr(node));
    EXPECT_THAT(json, Not(HasSubstr("\"Tree_LOD4\"")));
    EXPECT_THAT(json, HasSubstr("EXT_meshopt_compression"));

    // OBJ takes the levels and the impostor, with its pictures; it is
    // never compressed.
    plant("levels.obj", {});
    // The empty answer took the choices kept from levels.glb, hence the same three levels and
    // impostor here.
    const std::string obj = readWholeFile(path("levels.obj"));
    // The line breaks on both sides make the whole object line match, not just the start of a
    // longer name.
    for (const char* object : {"\no Tree_LOD0\n", "\no Tree_LOD2\n", "\no Tree_LOD3\n"})
        EXPECT_THAT(obj, HasSubstr(object));
    for (const std::string& picture : ImpostorPictureFilesFor(path("levels.obj")))
        EXPECT_TRUE(fs::exists(picture)) << picture;

    // COB and DXF hold one mesh and are written as before.
    plant("plain.cob", {kOutlines, levelsEntry(1), kOff, kOff});
    // Everything is turned up here and down for plain.cob, so equal bytes show that none of the
    // three choices touches a COB file.
    plant("chosen.cob", {kOutlines, levelsEntry(4), kOn, kOn});
    EXPECT_EQ(readWholeFile(path("chosen.cob")), readWholeFile(path("plain.cob")));
    plant("chosen.dxf", {});
    EXPECT_TRUE(fs::exists(path("chosen.dxf")));
}

TEST_F(PlantOptionsTest, TheChoicesAreOfferedAgainAndKeptForTheNextRun) {
    growLeafyTree();
    plant("tree.obj", {kOutlines, levelsEntry(2), kOff, kOn});
    // Kept whatever type took them.
    plant("tree.cob", {});
    // This is the offer made for tree.cob, which still shows what was answered for tree.obj.
    EXPECT_EQ(offered()[kLevelsChoice].selected, levelsEntry(2));
    EXPECT_EQ(offered()[kImpostorChoice].selected, kOff);
    EXPECT_EQ(offered()[kCompressChoice].selected, kOn);
    closeWindow();
    const std::string text = readWholeFile(settingsPath());
    // Only values that differ from the defaults get a line: outlines and the impostor that is off
    // are absent, so the levels follow the section header directly.
    EXPECT_THAT(text, HasSubstr("[Plant]\nLevelsOfDetail=2\nCompress=1\n"));

    // The next run offers them.
    plant("next.glb", {});
    EXPECT_EQ(offered()[kLevelsChoice].selected, levelsEntry(2));
    EXPECT_EQ(offered()[kCompressChoice].selected, kOn);
    EXPECT_THAT(glbJson(readWholeFile(path("next.glb"))), HasSubstr("\"Tree_LOD1\""));
}

TEST(PlantSettingsFile, StoredChoicesReadBackAndOnlyKnownValuesCount) {
    const QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("Vimble.Ini")).toStdString();
    // Section and key match in any case. A level count outside 1 to 4, or one that is no number,
    // falls back to 1 and is not clamped: 5 reads as 1, not 4.
    const struct {
        const char* text;
        int levels;
        bool impostor, compress;
    } cases[] = {
        {"[Plant]\nLevelsOfDetail=4\nImpostor=1\nCompress=1\n", 4, true, true},
        {"[plant]\nlevelsofdetail=3\n", 3, false, false},
        {"[Plant]\nLevelsOfDetail=0\n", 1, false, false},
        {"[Plant]\nLevelsOfDetail=5\nImpostor=0\n", 1, false, false},
        {"[Plant]\nLevelsOfDetail=two\n", 1, false, false},
        {"[View]\nCompress=1\n", 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // readSettings opens the file. Opening it also drops the previous case's text.
        std::ofstream(file, std::ios::binary) << c.text;
        const PlantSettings read = readSettings(file).plant;
        EXPECT_EQ(read.levels_of_detail, c.levels);
        EXPECT_EQ(read.impostor, c.impostor);
        EXPECT_EQ(read.compress, c.compress);
    }
    // Written back as read; the defaults leave no trace.
    ProgramSettings all;
    all.plant = {LeafForm::kCard, 4, true, true};
    writeSettings(file, all);
    EXPECT_EQ(readSettings(file).plant, all.plant);
    // Written over a file that has a [Plant] section, so this also shows that the old section goes
    // away.
    writeSettings(file, ProgramSettings{});
    EXPECT_THAT(readWholeFile(file), Not(HasSubstr("[Plant]")));
}

TEST(PlantDialogAnswer, ChoicesLeftOutKeepTheOfferAndEachTypeTakesWhatItHolds) {
    const PlantSettings offered{LeafForm::kCard, 3, true, false};
    // Answers are matched by position, and a short one leaves the rest as offered. Entry 7 is past
    // the last level entry, 3, and gives one level rather than the three on offer.
    const struct {
        const char* what;
        std::vector<int> answer;
        PlantSettings chosen;
    } answers[] = {
        {"nothing answered", {}, offered},
        {"the leaves only", {kOutlines}, {LeafForm::kOutline, 3, true, false}},
        {"everything", {1, levelsEntry(1), kOff, kOn}, {LeafForm::kCard, 1, false, true}},
        {"a level outside the list", {1, 7}, {LeafForm::kCard, 1, true, false}},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        FileAnswer answer;
        answer.choices = a.answer;
        EXPECT_EQ(plantSettingsOf(answer, offered), a.chosen);
    }

    // Everything is on, so whatever is missing from the options below was dropped for the format's
    // sake.
    const PlantSettings all{LeafForm::kCard, 4, true, true};
    const struct {
        ModelFormat format;
        int levels;
        bool impostor, compress;
    } formats[] = {
        {ModelFormat::Glb, 4, true, true},
        {ModelFormat::Obj, 4, true, false},
        {ModelFormat::Cob, 1, false, false},
        {ModelFormat::Dxf, 1, false, false},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(static_cast<int>(f.format));
        const PlantOptions options = plantOptionsFor(f.format, all);
        // The leaf form passes through for every format, COB included; that COB files keep their
        // outlines is not decided in this step.
        EXPECT_EQ(options.leaves, LeafForm::kCard);
        EXPECT_EQ(options.levels_of_detail, f.levels);
        EXPECT_EQ(options.impostor, f.impostor);
        EXPECT_EQ(options.compress, f.compress);
    }
}

// Qt's own dialog shows the list and the two boxes as offered and answers
// what they show when it closes.
TEST(QtPlantDialog, ShowsEveryChoiceAndAnswersWhatItIsSetTo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileDialogSettings settings{QStringLiteral("Plant tree to disk"), plantFilters(),
                                QStringLiteral("glb"), dir.filePath(QStringLiteral("tree"))};
    // Two levels, impostor on and compression off: the callback changes all three, so the answer
    // cannot pass by merely repeating the offer.
    settings.choices = plantChoices({LeafForm::kOutline, 2, true, false});
    std::vector<int> shown;
    QTimer timer;
    timer.setInterval(10);
    // saveFile blocks in the dialog's modal loop, so the timer is started beforehand and its ticks
    // run inside that loop. A tick that finds no file dialog yet leaves the timer running for the
    // next one.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        timer.stop();
        QComboBox* levels = nullptr;
        // The levels list is recognised by its number of entries, since the leaves list has only
        // two.
        for (QComboBox* list : box->findChildren<QComboBox*>())
            if (list->count() == kMaxLevelsOfDetail)
                levels = list;
        QCheckBox* impostor = nullptr;
        QCheckBox* compress = nullptr;
        for (QCheckBox* check : box->findChildren<QCheckBox*>())
            (check->text().contains(QStringLiteral("Impostor")) ? impostor : compress) = check;
        if (levels == nullptr || impostor == nullptr || compress == nullptr) {
            // Rejecting ends the modal loop, so a missing control fails the test through the empty
            // answer instead of leaving it waiting.
            box->reject();
            return;
        }
        shown = {levels->currentIndex(), impostor->isChecked(), compress->isChecked()};
        levels->setCurrentIndex(levelsEntry(4));
        impostor->setChecked(false);
        compress->setChecked(true);
        // QFileDialog makes accept protected while QDialog has it public. The call is virtual, so
        // the file dialog's own version still runs.
        static_cast<QDialog*>(box)->accept();  // as the Save button does
    });
    timer.start();
    QtDialogs dialogs;
    const std::optional<FileAnswer> got = dialogs.saveFile(settings);
    ASSERT_TRUE(got.has_value()) << "a choice is missing from the dialog";
    EXPECT_EQ(shown, (std::vector<int>{levelsEntry(2), 1, 0}));
    // The leaves list was not touched and comes back as offered, in first place; the other three
    // are what the callback set.
    EXPECT_EQ(got->choices, (std::vector<int>{kOutlines, levelsEntry(4), kOff, kOn}));
}

}  // namespace
}  // namespace vimble::ui::testing
