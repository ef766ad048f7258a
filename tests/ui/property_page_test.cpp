// The rows of the Properties page: what each tab shows for which level, how
// typed values are stored and reloaded, and the thumbnails with the profile
// editor.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <array>
#include <string>
#include <vector>

#include "tree/numeric.h"
#include "ui/help/help_context.h"
#include "ui/level_page/thumbnail.h"
#include "ui/main_window/tabbed_notebook.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

using Names = std::vector<std::string>;

// The row controls on show, by name.
Names shownControls(PropertyPage& p) {
    // The result keeps the order of this table, so the lists that tests compare it with must be
    // written in the same order: captions, boxes, thumbnails, then the leaf type and check box
    // controls.
    const std::pair<const char*, QWidget*> controls[] = {
        {"lab1", p.rowCaptions[0]},   {"lab2", p.rowCaptions[1]},
        {"lab3", p.rowCaptions[2]},   {"Edit1", p.rowEdits[0]},
        {"Edit2", p.rowEdits[1]},     {"Edit3", p.rowEdits[2]},
        {"graf1", p.rowPanels[0]},    {"graf2", p.rowPanels[1]},
        {"graf3", p.rowPanels[2]},    {"lab4", p.leafTypeCaption},
        {"ComboBox1", p.leafTypeBox}, {"CheckBox1", p.absoluteAngleBox},
    };
    Names out;
    // isVisibleTo asks whether the control would show if the page did, so the answer holds even
    // while the window is not on screen or another notebook page is in front.
    for (const auto& [name, w] : controls)
        if (w->isVisibleTo(&p))
            out.push_back(name);
    return out;
}

// The texts are read whether or not the labels are visible.
Names captions(PropertyPage& p) {
    return {p.rowCaptions[0]->text().toStdString(), p.rowCaptions[1]->text().toStdString(),
            p.rowCaptions[2]->text().toStdString()};
}

ProfileValues filled(uint8_t v) {
    ProfileValues values;
    values.fill(v);
    return values;
}

TEST_F(WindowTest, NoRowsBeforeALevelIsSelected) {
    addLevels(2);
    EXPECT_EQ(shownControls(page()), Names{});
    // Choosing a tab must not bring up rows while no level is selected, since there would be no
    // level to load them from or store them to.
    chooseTab(2);
    EXPECT_EQ(shownControls(page()), Names{});
    selectLevel(1);
    // Tab 2 shows nine controls for the second level: three captions, the first and third boxes,
    // three thumbnails and the check box.
    EXPECT_EQ(shownControls(page()).size(), 9u);
}

TEST_F(WindowTest, RowsAndCaptionsOfATabDependOnTheLevel) {
    struct Case {
        int tab;
        int level;
        Names shown;
        Names captions;
    };
    // Tabs and levels count from 0 here, so level 0 in the table is what the comments call level
    // 1.
    const Case cases[] = {
        {0,
         0,
         {"lab1", "lab2", "lab3", "Edit1", "Edit2", "Edit3", "graf1"},
         {"Max diameter:", "Diameter noise %:", "Diameter cuts #:"}},
        {0,
         1,
         {"lab1", "lab2", "lab3", "Edit1", "Edit2", "Edit3", "graf1"},
         {"% of parent diameter:", "Diameter noise %:", "Diameter cuts #:"}},
        // Level 1's length profile carries the user leaf: no thumbnail.
        {1,
         0,
         {"lab1", "lab2", "lab3", "Edit1", "Edit2", "Edit3"},
         {"Length:", "Length noise %:", "Length cuts #:"}},
        {1,
         2,
         {"lab1", "lab2", "lab3", "Edit1", "Edit2", "Edit3", "graf1"},
         {"Length:", "Length noise %:", "Length cuts #:"}},
        {2,
         1,
         {"lab1", "lab2", "lab3", "Edit1", "Edit3", "graf1", "graf2", "graf3", "CheckBox1"},
         {"Starting noise%,angle:", "Angle profile:", "Angle noise %:"}},
        {3,
         1,
         {"lab1", "lab2", "lab3", "Edit3", "graf1", "graf2", "graf3", "CheckBox1"},
         {"Starting dir.:", "Dir. profile:", "Dir. noise %:"}},
        {4,
         1,
         {"lab1", "lab2", "lab3", "Edit1", "Edit2", "graf3"},
         {"Child min.:", "Child max.:", "Child distribution:"}},
        // The leaf type is level 1's alone.
        {5,
         0,
         {"lab1", "lab2", "lab3", "Edit1", "Edit2", "Edit3", "graf1", "graf2", "lab4", "ComboBox1"},
         {"Size:", "Dist to branch:", "Dist. noise %:"}},
        {5,
         1,
         {"lab1", "lab2", "lab3", "Edit1", "Edit2", "Edit3", "graf1", "graf2"},
         {"Size:", "Dist to branch:", "Dist. noise %:"}},
        {6,
         1,
         {"lab1", "lab2", "lab3", "Edit3", "graf1", "graf2", "graf3"},
         {"Angle:", "Direction:", "Number:"}},
    };
    addLevels(3);
    for (const Case& c : cases) {
        // Switch through another level and tab, so nothing is left over.
        selectLevel(c.level == 0 ? 1 : 0);
        // The detour goes by tab 2, or by tab 5 when tab 2 itself is under test. The case for tab
        // 0 and level 0, for example, arrives from tab 2 of level 1, which had a check box and
        // three thumbnails that must now be gone.
        chooseTab(c.tab == 2 ? 5 : 2);
        selectLevel(c.level);
        chooseTab(c.tab);
        EXPECT_EQ(shownControls(page()), c.shown) << "tab " << c.tab << " level " << c.level;
        EXPECT_EQ(captions(page()), c.captions) << "tab " << c.tab << " level " << c.level;
        // The help context follows the chosen tab, from 7 on tab 0 to 13 on tab 6. Some of these
        // controls are hidden on some tabs, the first box on tab 3 for one, and must still carry
        // the right number.
        for (QWidget* w : std::initializer_list<QWidget*>{page().rowEdits[0], page().rowEdits[2],
                                                          page().rowPanels[1]})
            EXPECT_EQ(helpContextFor(w), 7 + c.tab) << "tab " << c.tab;
    }
    // The check box is shared by tabs 2 and 3, so its context has to change with the tab.
    chooseTab(3);
    EXPECT_EQ(helpContextFor(page().absoluteAngleBox), 10);
    chooseTab(2);
    EXPECT_EQ(helpContextFor(page().absoluteAngleBox), 9);
    // Tab 2 is still chosen here, yet the leaf type box gives its own number and not that tab's 9.
    EXPECT_EQ(helpContextFor(page().leafTypeBox), 13);
}

TEST_F(WindowTest, TheTabSetAndTheLeafTypeItems) {
    QTabBar& tabs = *page().tabSet;
    // The count is asserted first because the loop below uses it to index the seven expected
    // names.
    ASSERT_EQ(tabs.count(), 7);
    const Names expected{"Diameter", "Length",  "Angle", "Direction",
                         "Children", "Leaf...", "...   "};
    for (int t = 0; t < tabs.count(); ++t)
        EXPECT_EQ(tabs.tabText(t).toStdString(), expected[static_cast<std::size_t>(t)]);
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(tabs.shape(), QTabBar::RoundedSouth);
    EXPECT_EQ(tabs.toolTip().toStdString(), "Click to switch betwen properties.");
    // Along the bottom of the page.
    EXPECT_EQ(tabs.geometry().bottom(), page().height() - 1);

    QComboBox& box = *page().leafTypeBox;
    Names items;
    for (int i = 0; i < box.count(); ++i)
        items.push_back(box.itemText(i).toStdString());
    // The position of an item is the number stored in LeafType, so reordering the list would
    // change the meaning of stored levels. "User Leaf" is 9; "Edit user leaf" at 10 is a command
    // and is never stored as a type.
    EXPECT_EQ(items, (Names{"3P narrow", "3P", "3P wide", "4P simetric narrow", "4P simetric",
                            "4P simetric wide", "4P asymetric narrow", "4P asymetric",
                            "4P asymetric wide", "User Leaf", "Edit user leaf"}));
    // As designed, or wider where the font needs it for the longest item.
    EXPECT_GE(box.width(), 153);
    EXPECT_GE(box.width(), box.sizeHint().width());
    EXPECT_EQ(page().rowEdits[0]->size(), QSize(57, 24));
    // The panel is 2 pixels wider and higher than the thumbnail it holds.
    EXPECT_EQ(page().rowPanels[0]->size(), QSize(62, 42));
    EXPECT_EQ(page().rowThumbnails[0]->size(), QSize(60, 40));
    // The position is converted to the notebook page's coordinates, so it also checks where the
    // property page itself sits.
    EXPECT_EQ(page().mapTo(window().notebook->page(MainWindow::kPropertiesPage),
                           page().rowPanels[1]->pos()),
              QPoint(248, 168));
}

TEST_F(WindowTest, LoadShowsTheLevelsNumbers) {
    addLevels(2);
    // The fields are set before the level is selected, because selecting is what copies them into
    // the boxes.
    model.levels[1].MaxDiameter = 0.2;
    model.levels[1].DiameterNoise = 100;
    model.levels[1].DiameterCuts = -3;
    selectLevel(1);
    EXPECT_EQ(page().rowEdits[0]->text().toStdString(), "0.2");
    EXPECT_EQ(page().rowEdits[1]->text().toStdString(), "100");
    EXPECT_EQ(page().rowEdits[2]->text().toStdString(), "-3");
}

// A store goes through the boxes from top to bottom, then the profile, and stops at the first one
// that fails, keeping what came before. With "2.5" in the second box only the 3.5 is stored; with
// "200" in the third, 3.5 and 40 are stored but neither the cuts nor the profile.
TEST_F(WindowTest, EnterStoresTheTabUpToTheFirstFieldThatFails) {
    struct Case {
        int bad_row;
        const char* bad_text;
        const char* error;
        bool noise_stored;
    };
    const Case cases[] = {
        {1, "2.5", "'2.5' is not a valid integer value", false},
        {2, "200", "Range check error", true},
    };
    addLevels(1);
    selectLevel(0);
    PropertyPage& p = page();
    for (const Case& c : cases) {
        // The copy is taken anew for each case, since the second case starts from what the first
        // one stored.
        const TLevel before = model.levels[0];
        dialogs.messages.clear();
        typeInto(p.rowEdits[0], "3.5");
        typeInto(p.rowEdits[1], "40");
        typeInto(p.rowEdits[2], "5");
        // The bad text replaces the good one typed just above, so exactly one box of the tab is at
        // fault.
        typeInto(c.bad_row == 1 ? p.rowEdits[1] : p.rowEdits[2], c.bad_text);
        p.rowThumbnails[0]->values.fill(77);  // as a closed editor would leave it
        // Return is pressed in the first box although the fault is in another, because the store
        // covers the whole tab.
        QTest::keyClick(p.rowEdits[0], Qt::Key_Return);

        EXPECT_EQ(dialogs.texts(), Names{c.error});
        EXPECT_EQ(dialogs.messages.at(0).kind, Message::kError);
        const TLevel& now = model.levels[0];
        EXPECT_EQ(now.MaxDiameter, 3.5);
        EXPECT_EQ(now.DiameterNoise, c.noise_stored ? 40 : before.DiameterNoise);
        EXPECT_EQ(now.DiameterCuts, before.DiameterCuts);
        EXPECT_EQ(now.DiameterProfile, before.DiameterProfile);
        // The box keeps what was typed.
        EXPECT_EQ((c.bad_row == 1 ? p.rowEdits[1] : p.rowEdits[2])->text().toStdString(),
                  c.bad_text);
        // Escape reloads the boxes, so the bad text does not linger into the next case.
        QTest::keyClick(p.rowEdits[0], Qt::Key_Escape);
    }
}

TEST_F(WindowTest, EscapeRestoresEveryBoxOfTheTab) {
    addLevels(2);
    selectLevel(1);
    chooseTab(5);
    PropertyPage& p = page();
    const Names loaded{p.rowEdits[0]->text().toStdString(), p.rowEdits[1]->text().toStdString(),
                       p.rowEdits[2]->text().toStdString()};
    typeInto(p.rowEdits[0], "9");
    // Neither "x" nor an empty box would convert, so the missing error message shows that Escape
    // drops the typing without trying to store it.
    typeInto(p.rowEdits[1], "x");
    typeInto(p.rowEdits[2], "");
    QTest::keyClick(p.rowEdits[2], Qt::Key_Escape);
    EXPECT_EQ((Names{p.rowEdits[0]->text().toStdString(), p.rowEdits[1]->text().toStdString(),
                     p.rowEdits[2]->text().toStdString()}),
              loaded);
    EXPECT_TRUE(dialogs.messages.empty());
    // The 9 typed into the first box must not have reached the model, which still holds the number
    // the box showed at first.
    EXPECT_EQ(model.levels[1].LeafSize, std::stod(loaded[0]));
}

TEST_F(WindowTest, LeavingABoxStoresTheTab) {
    // The store hangs on the box losing focus, and focus moves between widgets only in an active
    // window, so the window has to be shown first.
    showActive();
    MainWindow& w = window();
    addLevels(2);
    w.notebook->setPageIndex(MainWindow::kPropertiesPage);
    selectLevel(1);
    chooseTab(4);
    PropertyPage& p = page();
    p.rowEdits[0]->setFocus();
    typeInto(p.rowEdits[0], "-7");
    p.rowEdits[1]->setFocus();  // Tab to the next box
    EXPECT_EQ(model.levels[1].ChildMin, -7);
    typeInto(p.rowEdits[1], "12");
    // The click goes to the viewport because that is the widget of a list view that receives mouse
    // events. It takes the focus from the box and also changes the selection, so the order of
    // those two effects decides which level gets the 12.
    QTest::mouseClick(
        w.levelPage().levelList->viewport(), Qt::LeftButton, {},
        w.levelPage().levelList->visualItemRect(w.levelPage().levelList->item(0)).center());
    // Stored into the level that was shown, before the list moved on.
    EXPECT_EQ(model.levels[1].ChildMax, 12);
    EXPECT_EQ(model.levels.currentIndex(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, EnterThenCtrlZInTheSameBoxUndoesTheStore) {
    showActive();
    addLevels(1);
    selectLevel(0);
    PropertyPage& p = page();
    p.rowEdits[0]->setFocus();
    // The text is kept along with the number, because undo has to refresh the box as well as the
    // model.
    const QString shown = p.rowEdits[0]->text();
    const long double before = model.levels[0].MaxDiameter;
    typeInto(p.rowEdits[0], "2.5");
    QTest::keyClick(p.rowEdits[0], Qt::Key_Return);
    ASSERT_EQ(model.levels[0].MaxDiameter, 2.5);
    // Once Enter has stored it, the keys belong to the window's history,
    // not to the box's own undo of the typing.
    QTest::keyClick(p.rowEdits[0], Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model.levels[0].MaxDiameter, before);
    EXPECT_EQ(p.rowEdits[0]->text(), shown);
    EXPECT_EQ(model.levels.CountLevels(), 1) << "one step, not the Add before it";
    // Redo has to work from the same box, so the refresh after the undo must not count as a new
    // edit that would drop the step.
    QTest::keyClick(p.rowEdits[0], Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(model.levels[0].MaxDiameter, 2.5);
    EXPECT_EQ(p.rowEdits[0]->text(), "2.5");
    EXPECT_TRUE(dialogs.messages.empty());
}

// A menu that pops up takes the focus from the box for a while. That must not count as leaving it,
// or the "abc" would be reported before the menu could be used.
TEST_F(WindowTest, ABoxsContextMenuIsNoExitEvenWithABadValue) {
    showActive();
    addLevels(1);
    selectLevel(0);
    PropertyPage& p = page();
    p.rowEdits[0]->setFocus();
    const long double before = model.levels[0].MaxDiameter;
    typeInto(p.rowEdits[0], "abc");
    // The menu may run a loop of its own or just pop up: either way it is
    // closed once it is up, and nothing may have been said by then.
    bool menu_seen = false;
    // With no popup open this does nothing, so it can be called both from the timer and directly.
    const auto closeMenu = [&] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menu_seen = true;
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().at(0);
            menu->close();
        }
    };
    // The timer is set before the event is sent. If the menu runs its own loop, sendEvent does not
    // return until the menu closes, and only the timer can close it; if the menu just pops up, the
    // direct call further down does.
    QTimer::singleShot(0, &p, closeMenu);
    const QPoint at = p.rowEdits[0]->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, p.rowEdits[0]->mapToGlobal(at));
    QApplication::sendEvent(p.rowEdits[0], &menu);
    closeMenu();
    // This lets a timer that has not fired yet run now, while the local variables it refers to
    // still exist.
    QApplication::processEvents();
    EXPECT_TRUE(menu_seen);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().at(0);
    EXPECT_EQ(p.rowEdits[0]->text(), "abc");
    EXPECT_EQ(model.levels[0].MaxDiameter, before);
    // The text waits in the box for a store, which says why it fails.
    QTest::keyClick(p.rowEdits[0], Qt::Key_Return);
    EXPECT_EQ(dialogs.texts(), Names{"'abc' is not a valid floating point value"});
}

TEST_F(WindowTest, TheCheckBoxIsStoredWhenClicked) {
    addLevels(2);
    selectLevel(1);
    chooseTab(3);
    ASSERT_FALSE(model.levels[1].AbsoluteDir);
    QTest::mouseClick(page().absoluteAngleBox, Qt::LeftButton);
    EXPECT_TRUE(model.levels[1].AbsoluteDir);
    // One check box stands for two flags, so a click on the Direction tab must leave the Angle
    // tab's flag alone.
    EXPECT_FALSE(model.levels[1].AbsoluteAngle);
    chooseTab(2);
    // The box has to be reloaded on the way to the Angle tab; a tick left over from Direction
    // would go into AbsoluteAngle with the next store there.
    EXPECT_FALSE(page().absoluteAngleBox->isChecked());
    chooseTab(3);
    EXPECT_TRUE(page().absoluteAngleBox->isChecked());
}

TEST_F(WindowTest, SwitchingTabsLeavesNoCaptionOfTheOldTab) {
    addLevels(2);
    selectLevel(1);
    PropertyPage& p = page();
    chooseTab(2);
    EXPECT_EQ(p.ThumbCaptions[1][1].toStdString(), "Starting ang.");
    chooseTab(4);
    // The Children tab has a thumbnail in its third row only, so the captions that the Angle tab
    // gave the first two rows must be emptied.
    EXPECT_EQ(p.ThumbCaptions[0], ProfileCaptions{});
    EXPECT_EQ(p.ThumbCaptions[1], ProfileCaptions{});

    // Two empty answers stand for an editor closed without a new profile; the test needs only the
    // captions each call was given.
    profile_editor.answers = {std::nullopt, std::nullopt};
    QTest::mouseClick(p.rowThumbnails[2], Qt::LeftButton);
    chooseTab(0);
    QTest::mouseClick(p.rowThumbnails[0], Qt::LeftButton);
    ASSERT_EQ(profile_editor.calls.size(), 2u);
    // The captions are turned into plain strings so that a failed comparison prints readable text.
    const auto texts = [](const ProfileCaptions& c) {
        Names out;
        for (const QString& s : c)
            out.push_back(s.toStdString());
        return out;
    };
    EXPECT_EQ(texts(profile_editor.calls[0].captions),
              (Names{"(Prob.) 100%", "", "0%", "Position on parent"}));
    EXPECT_EQ(texts(profile_editor.calls[1].captions), (Names{"Max", "", "0", "Length"}));
    // The Diameter tab uses the first thumbnail only, so the third row must have lost the
    // "Position on parent" set it had a moment ago.
    EXPECT_EQ(p.ThumbCaptions[2], ProfileCaptions{});
}

TEST_F(WindowTest, ThumbnailPixels) {
    // The picture, compared pixel by pixel: white above the value's row,
    // black from it down.
    struct Case {
        const char* name;
        ProfileValues values;
        int white_rows;  // in every column
    };
    // The braces zero every cell, which leaves cell 1 as the only one that could blacken a column.
    // The expected picture is therefore the same as for all zeros.
    ProfileValues only_cell_1{};
    only_cell_1[1] = 200;  // cell 1 is never shown
    // The thumbnail is 40 rows high for values up to 200, so one row stands for 5: a value of 100
    // leaves 40 - 100 / 5 = 20 white rows on top.
    const Case cases[] = {
        {"all 200", filled(200), 0},
        {"all 0", filled(0), 40},
        {"only cell 1 = 200", only_cell_1, 40},
        {"all 100", filled(100), 20},
    };
    addLevels(1);
    for (const Case& c : cases) {
        model.levels[0].DiameterProfile.values = c.values;
        selectLevel(0);
        // The level is already selected from the second case on, so the page is loaded outright
        // and the new profile is read whatever selecting it again does.
        page().LoadPage(0);
        TImageX& thumb = *page().rowThumbnails[0];
        QImage shown(thumb.size(), QImage::Format_RGB32);
        // Red is neither of the expected colours, so a pixel the thumbnail fails to paint counts
        // as wrong.
        shown.fill(Qt::red);
        thumb.render(&shown);
        ASSERT_EQ(shown.size(), QSize(60, 40));
        int wrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const QRgb expected = y < c.white_rows ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                // The mask drops the alpha byte, so only the colour is compared. The widget as
                // painted and the bitmap behind it are both checked, which makes 4800 comparisons
                // a case.
                wrong += (shown.pixel(x, y) & 0xffffff) != (expected & 0xffffff);
                wrong += (thumb.bitmap.pixel(x, y) & 0xffffff) != (expected & 0xffffff);
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST_F(WindowTest, TheEditorsProfileComesBackAndTheTabIsStored) {
    addLevels(2);
    selectLevel(1);
    PropertyPage& p = page();
    // The profile and its sum are copied before the click, because the store that follows
    // overwrites the model's cells.
    const ProfileValues loaded = model.levels[1].DiameterProfile.values;
    const int16_t sum = model.levels[1].DiameterProfile.sum;
    typeInto(p.rowEdits[0], "55");  // typed, not stored yet
    profile_editor.answers.push_back(filled(200));
    // One click runs the whole chain: the editor gets the loaded cells, its answer goes into the
    // thumbnail, the picture is redrawn and the tab is stored, which takes the typed 55 along.
    QTest::mouseClick(p.rowThumbnails[0], Qt::LeftButton);

    ASSERT_EQ(profile_editor.calls.size(), 1u);
    EXPECT_EQ(profile_editor.calls[0].values, loaded);
    EXPECT_EQ(p.rowThumbnails[0]->values, filled(200));
    EXPECT_EQ(p.rowThumbnails[0]->bitmap.pixel(30, 0) & 0xffffff, 0u);  // redrawn black
    EXPECT_EQ(model.levels[1].DiameterProfile.values, filled(200));
    EXPECT_EQ(model.levels[1].DiameterProfile.sum, sum);  // readers recompute it
    EXPECT_EQ(model.levels[1].MaxDiameter, 55);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, AProfileWaitsInTheThumbnailUntilTheTabStores) {
    // A first box that does not convert stops the store before the profile.
    addLevels(1);
    selectLevel(0);
    PropertyPage& p = page();
    const ProfileValues loaded = model.levels[0].DiameterProfile.values;
    typeInto(p.rowEdits[0], "big");
    profile_editor.answers.push_back(filled(10));
    p.thumbnailClicked(0);
    EXPECT_EQ(dialogs.texts(), Names{"'big' is not a valid floating point value"});
    // The new profile stays in the thumbnail although the store failed, so the user's drawing is
    // not lost to a bad number in a box.
    EXPECT_EQ(p.rowThumbnails[0]->values, filled(10));
    EXPECT_EQ(model.levels[0].DiameterProfile.values, loaded);

    typeInto(p.rowEdits[0], "2");
    // Once the box converts, a plain Return stores the waiting profile too, without opening the
    // editor again.
    QTest::keyClick(p.rowEdits[0], Qt::Key_Return);
    EXPECT_EQ(model.levels[0].DiameterProfile.values, filled(10));
    EXPECT_EQ(model.levels[0].MaxDiameter, 2);
}

TEST_F(WindowTest, AThumbnailOpensFromTheKeyboard) {
    addLevels(2);
    selectLevel(1);
    chooseTab(6);
    profile_editor.answers.push_back(filled(3));
    // The key is sent to the panel, which is the widget that takes the focus, and not to the image
    // inside it.
    QTest::keyClick(page().rowPanels[1], Qt::Key_Space);
    ASSERT_EQ(profile_editor.calls.size(), 1u);
    EXPECT_EQ(profile_editor.calls[0].captions[3].toStdString(),
              "Direction (middle is to earth, sides to sky)");
    EXPECT_EQ(model.levels[1].LeafDirProfile.values, filled(3));
}

TEST_F(WindowTest, TabGoesRowByRowFromEachBoxToItsThumbnail) {
    // On every tab, for level 1 and a later level: Tab from the first box
    // visits each row's box and then its thumbnail, and Space on a
    // thumbnail opens the editor on that row's profile.
    addLevels(2);
    showActive();
    window().notebook->setPageIndex(MainWindow::kPropertiesPage);
    PropertyPage& p = page();
    const std::array<QLineEdit*, 3> boxes{p.rowEdits[0], p.rowEdits[1], p.rowEdits[2]};
    const std::array<ThumbnailPanel*, 3> panels{p.rowPanels[0], p.rowPanels[1], p.rowPanels[2]};
    // Widgets are turned into names so that a failure reads as a list of stops. One outside the
    // rows is given by its class, and a lost focus as "nothing".
    const auto names = [&](const std::vector<QWidget*>& widgets) {
        Names out;
        for (const QWidget* w : widgets) {
            std::string name = w == nullptr ? "nothing" : w->metaObject()->className();
            for (std::size_t r = 0; r < 3; ++r) {
                if (w == boxes[r])
                    name = "Edit" + std::to_string(r + 1);
                if (w == panels[r])
                    name = "graf" + std::to_string(r + 1);
            }
            out.push_back(name);
        }
        return out;
    };
    for (int level = 0; level < 2; ++level) {
        selectLevel(level);
        for (int tab = 0; tab < 7; ++tab) {
            SCOPED_TRACE("level " + std::to_string(level + 1) + ", tab " + std::to_string(tab));
            chooseTab(tab);
            std::vector<QWidget*> expected;
            // The expected stops come from what is visible, row by row. On the Angle tab of a
            // later level that gives Edit1, graf1, graf2, Edit3, graf3.
            for (std::size_t r = 0; r < 3; ++r)
                for (QWidget* w : std::initializer_list<QWidget*>{boxes[r], panels[r]})
                    if (w->isVisibleTo(&p))
                        expected.push_back(w);
            ASSERT_FALSE(expected.empty());
            expected.front()->setFocus(Qt::TabFocusReason);
            // The first stop is read back from the application instead of being assumed, so a
            // control that refuses the focus fails the comparison.
            std::vector<QWidget*> visited{QApplication::focusWidget()};
            for (std::size_t i = 1; i < expected.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited.push_back(QApplication::focusWidget());
            }
            EXPECT_EQ(names(visited), names(expected));
            // Each Tab out of a box stores the tab, so the loaded texts must all convert back
            // without an error.
            EXPECT_TRUE(dialogs.messages.empty());

            for (std::size_t r = 0; r < 3; ++r) {
                if (!panels[r]->isVisibleTo(&p))
                    continue;
                panels[r]->setFocus(Qt::TabFocusReason);
                // The empty answer leaves the profile alone, so the rows and tabs that follow
                // still work on the loaded values.
                profile_editor.answers.push_back(std::nullopt);
                QTest::keyClick(panels[r], Qt::Key_Space);
                ASSERT_EQ(profile_editor.calls.size(), 1u) << "row " << r + 1;
                EXPECT_EQ(profile_editor.calls[0].captions, p.ThumbCaptions[r]);
                EXPECT_EQ(profile_editor.calls[0].values, panels[r]->image()->values);
                // The calls are cleared after each row so that the next one can expect exactly
                // one.
                profile_editor.calls.clear();
            }
        }
    }
}

TEST_F(WindowTest, DeleteRenewsTheRowsForTheLevelNowSelected) {
    // Deleting level 1 makes the next level level 1: its length profile now
    // holds the user leaf and must not show, and the leaf type box appears.
    addLevels(3);
    selectLevel(0);
    chooseTab(1);
    EXPECT_FALSE(page().rowPanels[0]->isVisibleTo(&page()));
    selectLevel(1);
    // On the Length tab the thumbnail is hidden for the first level and shown for a later one. It
    // is therefore visible just before the delete and must be hidden just after, which a page that
    // was not reloaded would get wrong.
    EXPECT_TRUE(page().rowPanels[0]->isVisibleTo(&page()));
    window().levelPage().deleteClicked();  // level 1 is selected now
    EXPECT_FALSE(page().rowPanels[0]->isVisibleTo(&page()));
    chooseTab(5);
    EXPECT_TRUE(page().leafTypeBox->isVisibleTo(&page()));
    chooseTab(0);
    EXPECT_EQ(page().rowCaptions[0]->text().toStdString(), "Max diameter:");
    EXPECT_EQ(page().rowEdits[0]->text().toStdString(), formatGeneral(model.levels[0].MaxDiameter));
}

TEST_F(WindowTest, DeletingTheOnlyLevelHidesEveryRow) {
    addLevels(1);
    selectLevel(0);
    // For level 1 the Leaf... tab also shows the leaf type caption and box, so hiding every row
    // has to cover these as well.
    chooseTab(5);
    ASSERT_FALSE(shownControls(page()).empty());
    window().levelPage().deleteClicked();
    EXPECT_EQ(shownControls(page()), Names{});
    // The thumbnail captions must go with the rows, since no level is left for them to describe.
    EXPECT_EQ(page().ThumbCaptions[0], ProfileCaptions{});
}

}  // namespace
}  // namespace vimble::ui::testing
