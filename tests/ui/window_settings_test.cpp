// The section "Window" of Vimble.Ini: the window's place and size, the
// border between view and controls, and the last eight files, kept between
// runs beside the specified keys and without changing them.

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <string>
#include <vector>

#include "tree/safe_file.h"
#include "ui/main_window/tabbed_notebook.h"
#include "ui/settings/program_settings.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

using Names = std::vector<std::string>;

// Plain std::string values let a failed comparison print readable file names.
Names names(const QStringList& list) {
    Names out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

// Checks the settings file twice: first its raw text, then the values read back from it. A mistake
// made alike in writing and reading would pass the second check but not the first.
TEST_F(WindowTest, WindowSectionReadsBackAfterTheSpecifiedKeys) {
    ProgramSettings s;
    s.window.placed = true;
    s.window.Left = -20;
    s.window.Top = 35;
    s.window.Width = 800;
    s.window.Height = 600;
    s.window.Maximized = true;
    s.window.ControlWidth = 420;
    s.window.files = {"/a/oak.dat", "/b/elm tree.dat"};
    writeSettings(settingsPath(), s);
    const std::string text = readWholeFile(settingsPath());
    // A missing DrawWidth makes find return npos, which is less than nothing, so this fails. A
    // missing section would pass here and is caught by the next check.
    EXPECT_LT(text.find("DrawWidth=1"), text.find("[Window]"));
    // One unbroken substring fixes the order of the keys too, and shows the space in a file name
    // written without quotes.
    EXPECT_NE(text.find("[Window]\nLeft=-20\nTop=35\nWidth=800\nHeight=600\nMaximized=1\n"
                        "ControlWidth=420\nFile1=/a/oak.dat\nFile2=/b/elm tree.dat\n"),
              std::string::npos)
        << text;
    const WindowSettings r = readSettings(settingsPath()).window;
    EXPECT_TRUE(r.placed);
    EXPECT_EQ(r.Left, -20);
    EXPECT_EQ(r.Width, 800);
    EXPECT_TRUE(r.Maximized);
    EXPECT_EQ(r.ControlWidth, 420);
    EXPECT_EQ(r.files, s.window.files);
}

// A place needs all four numbers and a real size: a missing Height or a Width of 0 leaves it
// unset. An unreadable Left alone does not, and a negative ControlWidth reads as 0. Empty file
// entries are skipped and the rest close up, while File9 lies past the eight kept.
TEST_F(WindowTest, WindowSectionThatIsIncompleteOrWrongGivesTheDesign) {
    struct Case {
        const char* text;
        bool placed;
        int control_width;
        Names files;
    };
    for (const Case& c : {
             Case{"[Window]\nLeft=1\nTop=2\nWidth=3\n", false, 0, {}},
             Case{"[Window]\nLeft=1\nTop=2\nWidth=0\nHeight=5\n", false, 0, {}},
             Case{"[Window]\nLeft=x\nTop=2\nWidth=9\nHeight=5\nControlWidth=-4\n", true, 0, {}},
             Case{"[Window]\nFile1=/x.dat\nFile2=\nFile3=/z.dat\nFile9=/no.dat\n",
                  false,
                  0,
                  {"/x.dat", "/z.dat"}},
         }) {
        // Each write replaces the whole file, so no case sees keys from the one before.
        writeFile(settingsPath(), c.text);
        const WindowSettings w = readSettings(settingsPath()).window;
        EXPECT_EQ(w.placed, c.placed) << c.text;
        EXPECT_EQ(w.ControlWidth, c.control_width) << c.text;
        EXPECT_EQ(w.files, c.files) << c.text;
    }
}

TEST_F(WindowTest, PlaceSizeBorderAndRecentFilesComeBackNextRun) {
    {
        MainWindow& w = window();
        w.resize(700, 520);
        w.move(40, 30);
        w.show();
        // The border at 250 leaves the notebook 700 - 250 = 450 pixels, which the second window
        // must show again.
        w.windowLayout().headerDragged(0, 250);
        addLevels(1);
        saveAs("one.dat");
        saveAs("two.dat");
        // Closing writes the settings and destroys the window, so the reference w must not be used
        // after this; the block ends its scope.
        closeWindow();
    }
    const std::string text = readWholeFile(settingsPath());
    EXPECT_NE(text.find("Width=700\nHeight=520\n"), std::string::npos) << text;
    // The fixture makes a second window here, on the same settings file.
    MainWindow& again = window();
    EXPECT_EQ(again.size(), QSize(700, 520));
    EXPECT_EQ(again.notebook->width(), 700 - 250);
    EXPECT_EQ(names(again.filePage().recentFiles()), names({qpath("two.dat"), qpath("one.dat")}));
}

TEST_F(WindowTest, RecentFilesKeepTheLastEightNewestFirst) {
    MainWindow& w = window();
    addLevels(1);
    for (int i = 1; i <= 9; ++i)
        saveAs(("f" + std::to_string(i) + ".dat").c_str());
    // This name is already listed, so it must move rather than appear twice.
    saveAs("f5.dat");
    // f5 again moves to the front; f1 is the ninth and falls off.
    QStringList want{qpath("f5.dat")};
    // Gives f9, f8, f7, f6, f4, f3, f2: seven names behind f5, eight in all.
    for (int i = 9; i >= 2; --i)
        if (i != 5)
            want.append(qpath(("f" + std::to_string(i) + ".dat").c_str()));
    EXPECT_EQ(names(w.filePage().recentFiles()), names(want));
    const QList<QAction*> items = w.filePage().recentButton->menu()->actions();
    // Stops the test here if the count is wrong, because the first item is indexed next.
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0]->text().toStdString(), "&1 f5.dat");
    // The item's text has only the file name, so the tool tip carries the full path.
    EXPECT_EQ(items[0]->toolTip(), qpath("f5.dat"));
}

TEST_F(WindowTest, ChoosingARecentFileGetsIt) {
    MainWindow& w = window();
    addLevels(2);
    const QString two = saveAs("two.dat");
    // No answer is queued for this step: the list has just been saved, so nothing is asked.
    w.filePage().newClicked();
    addLevels(1);
    // The changed level list is asked about first.
    dialogs.question_answers.push_back(SaveAnswer::kDiscard);
    w.filePage().recentButton->menu()->actions().at(0)->trigger();
    // Two levels can only come from the file, as the discarded list had one.
    EXPECT_EQ(model.levels.CountLevels(), 2);
    EXPECT_EQ(w.filePage().fileNameLabel->text(), two);
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.open_dialogs.empty());
    // A file that is gone leaves the list, says so, and takes nothing away.
    std::remove(two.toStdString().c_str());
    // Makes the list 2 + 1 = 3 levels and leaves it changed, so a needless question would show in
    // the count below.
    addLevels(1);
    w.filePage().openRecentFile(two);
    EXPECT_EQ(dialogs.texts(),
              Names{"Cannot open '" + two.toStdString() + "': No such file or directory"});
    EXPECT_EQ(model.levels.CountLevels(), 3);
    // Still the one question from before: the failed opening asks nothing about the unsaved level.
    EXPECT_EQ(dialogs.questions.size(), 1u);
    // The missing file was the only entry, so dropping it empties the list and disables the
    // button.
    EXPECT_TRUE(w.filePage().recentFiles().isEmpty());
    EXPECT_FALSE(w.filePage().recentButton->isEnabled());
}

}  // namespace
}  // namespace vimble::ui::testing
