// "Auto grow" on the Properties page: off by default, so that Grow works as
// it always did; on, a change stored into a level grows the tree on screen
// again by itself, once, after the action that made it, while that tree is
// small; and the choice is kept between runs.

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <string>

#include "tree/safe_file.h"
#include "ui/level_page/seed_box.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

constexpr int kLengthTab = 1;
constexpr int kAngleTab = 2;

// Four levels whose branches all get 20, 20 and 24 children: about 120,000
// segments, beyond what Auto grow grows again.
LevelList largeLevels() {
    LevelList levels;
    const int children[] = {20, 20, 24, 0};
    for (int i = 0; i < 4; ++i) {
        levels.AddLevel(0.3L);
        TLevel& level = levels[i];
        level.LengthNoise = 0;
        level.ChildMin = static_cast<int16_t>(children[i]);
        level.ChildMax = static_cast<int16_t>(children[i]);
        if (i > 0)
            ConstProfile(level.LengthProfile, 200);
    }
    return levels;
}

class AutoGrowTest : public WindowTest {
  protected:
    // One level grown and selected, the rows on `tab`; the window shown, as
    // the user has it.
    void growOneLevel(int tab) {
        showActive();
        window().notebook->setPageIndex(MainWindow::kPropertiesPage);
        addLevels(1);
        window().levelPage().growClicked();
        ASSERT_GT(model.segments.size(), 1u);
        selectLevel(0);
        chooseTab(tab);
    }
    static void typeLengthAndEnter(PropertyPage& p, const char* length) {
        typeInto(p.rowEdits[0], QString::fromUtf8(length));
        QTest::keyClick(p.rowEdits[0], Qt::Key_Return);
    }
};

TEST_F(AutoGrowTest, IsOffByDefaultAndAStoredFieldThenLeavesTheTreeAsItIs) {
    growOneLevel(kLengthTab);
    EXPECT_FALSE(window().levelPage().autoGrow());
    EXPECT_FALSE(window().levelPage().autoGrowBox->isChecked());
    QSignalSpy grows(&window().levelPage(), &LevelPage::grown);
    typeLengthAndEnter(page(), "3");
    QApplication::processEvents();
    EXPECT_EQ(model.levels[0].Length, 3);
    EXPECT_EQ(grows.count(), 0);
}

TEST_F(AutoGrowTest, EachKindOfChangeGrowsTheTreeAgainOnceAfterItsAction) {
    struct Case {
        const char* name;
        int tab;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"Enter in a box", kLengthTab, [this] { typeLengthAndEnter(page(), "3"); }},
        {"leaving a box", kLengthTab,
         [this] {
             page().rowEdits[0]->setFocus();
             typeInto(page().rowEdits[0], QStringLiteral("3"));
             page().rowEdits[1]->setFocus();
         }},
        {"the check box", kAngleTab,
         [this] { QTest::mouseClick(page().absoluteAngleBox, Qt::LeftButton); }},
        {"a profile drawn", kAngleTab,
         [this] {
             ProfileValues drawn;
             drawn.fill(30);
             profile_editor.answers.push_back(drawn);
             page().thumbnailClicked(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeWindow();
        model.levels.ClearLevels();
        growOneLevel(c.tab);
        window().levelPage().setAutoGrow(true);
        const TLevel before = model.levels[0];
        const QString seed = window().statusLine->Seed->seedText();
        QSignalSpy grows(&window().levelPage(), &LevelPage::grown);
        c.change();
        ASSERT_NE(model.levels[0], before);
        EXPECT_EQ(grows.count(), 0) << "grown in the middle of the change";
        QApplication::processEvents();
        EXPECT_EQ(grows.count(), 1);
        // From the seed on show, so that only the change shows.
        EXPECT_EQ(window().statusLine->Seed->seedText(), seed);
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(AutoGrowTest, GrowAndPlantTakeInTheWaitingGrowRatherThanGrowingTwice) {
    growOneLevel(kLengthTab);
    window().levelPage().autoGrowBox->click();
    QSignalSpy grows(&window().levelPage(), &LevelPage::grown);

    // Typed and stored by Grow itself: one growth, Grow's.
    typeInto(page().rowEdits[0], QStringLiteral("3"));
    window().levelPage().growClicked();
    QApplication::processEvents();
    EXPECT_EQ(model.levels[0].Length, 3);
    EXPECT_EQ(grows.count(), 1);

    // Stored by Plant: the tree grows again before the plant dialog opens.
    typeInto(page().rowEdits[0], QStringLiteral("4"));
    dialogs.save_answers.push_back(std::nullopt);
    window().filePage().plantClicked();
    EXPECT_EQ(grows.count(), 2);
    QApplication::processEvents();
    EXPECT_EQ(grows.count(), 2);
}

TEST_F(AutoGrowTest, StaysOffWhileNoSmallTreeIsOnScreen) {
    showActive();
    window().levelPage().autoGrowBox->click();
    QSignalSpy grows(&window().levelPage(), &LevelPage::grown);

    // No tree grown yet.
    addLevels(1);
    selectLevel(0);
    chooseTab(kLengthTab);
    typeLengthAndEnter(page(), "3");
    QApplication::processEvents();
    EXPECT_EQ(grows.count(), 0);

    // A tree beyond the limit waits for Grow.
    model.levels = largeLevels();
    window().levelPage().refillLevelList();
    window().levelPage().growClicked();
    ASSERT_GT(model.segments.size() - 1, kAutoGrowSegmentLimit);
    EXPECT_EQ(grows.count(), 1);
    selectLevel(0);
    chooseTab(kLengthTab);
    typeLengthAndEnter(page(), "4");
    QApplication::processEvents();
    EXPECT_EQ(model.levels[0].Length, 4);
    EXPECT_EQ(grows.count(), 1);
}

TEST_F(AutoGrowTest, IsKeptInTheSettingsFileOnlyWhenOn) {
    window().levelPage().autoGrowBox->click();
    closeWindow();
    EXPECT_NE(readWholeFile(settingsPath()).find("\n[Properties]\nAutoGrow=1\n"), std::string::npos)
        << readWholeFile(settingsPath());
    EXPECT_TRUE(window().levelPage().autoGrow());

    window().levelPage().autoGrowBox->click();
    closeWindow();
    EXPECT_EQ(readWholeFile(settingsPath()).find("[Properties]"), std::string::npos)
        << readWholeFile(settingsPath());
    EXPECT_FALSE(window().levelPage().autoGrow());
}

}  // namespace
}  // namespace vimble::ui::testing
