// The settings file as the window applies it at start-up and writes it when
// it is destroyed.

#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tree/numeric.h"
#include "ui/settings/ini_file.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

// Checks the settings file from both ends: how its text becomes the state of a new window, and
// what a closing window writes back. A test that needs stored settings writes them before its
// first call of window(), because they are applied while the window is made. The closing tests
// then call closeWindow() before loading the file again, since the values are written only as the
// window goes away. Dialogs are answered from queues filled beforehand, and messages are
// collected, so an empty message list means that nothing was reported.
constexpr double kPi = std::numbers::pi;
using Names = std::vector<std::string>;

TEST_F(WindowTest, WithoutASettingsFileTheDefaultsApply) {
    MainWindow& w = window();
    EXPECT_EQ(w.font().family().toStdString(), "MS Sans Serif");
    EXPECT_EQ(w.font().pointSize(), 10);
    EXPECT_FALSE(w.font().bold());
    EXPECT_EQ(w.viewPane().viewState().Zoom, 10);
    EXPECT_EQ(w.viewPane().viewState().CurZradians, 0);
    EXPECT_EQ(w.viewPane().viewState().CurXYradians, 0);
    EXPECT_TRUE(w.viewPane().autoRedrawAction->isChecked());
    EXPECT_TRUE(w.viewPane().drawWidthAction->isChecked());
    EXPECT_EQ(w.windowTitle().toStdString(), "Vimble ..");
    // The leaf shapes are filled in when the window is created.
    EXPECT_EQ(model.shapes[kUserLeaf].LastPoint, 0);
    EXPECT_GT(model.shapes[0].LastPoint, 0);
}

// One settings text and what the window must make of it. The bars count in tenths of pi, so a bar
// value of 1 stands for an angle of pi/10, and the angles are in radians.
struct StartCase {
    const char* name;
    const char* file;
    double cur_z;
    double cur_xy;
    int turn_bar;
    int tilt_bar;
};

class StartAnglesTest : public WindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartAnglesTest, StoredAnglesGoThroughTheScrollBars) {
    const StartCase& c = GetParam();
    writeFile(settingsPath(), c.file);
    MainWindow& w = window();
    EXPECT_EQ(w.viewPane().turnBar->value(), c.turn_bar);
    EXPECT_EQ(w.viewPane().tiltBar->value(), c.tilt_bar);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurZradians, c.cur_z);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurXYradians, c.cur_xy);
}

// A stored angle becomes round(10 * angle / pi) on its bar, and a bar that moves sets the angle
// back from its own value. So 0.2 gives 0.64, bar 1 and pi/10; 100 gives 318, which the bar limits
// to 10, thus pi; -0.7 gives -2.23, bar -2 and -2pi/10. The last case also shows that section and
// key names match in any letter case.
INSTANTIATE_TEST_SUITE_P(
    Files, StartAnglesTest,
    ::testing::Values(
        // round(10 * 0.1 / pi) = 0: the bar does not move, the angle stays.
        StartCase{"SmallTurnStays", "[View]\nCurZradians=0.1\n", 0.1, 0, 0, 0},
        StartCase{"TurnSnapsToTenthOfPi", "[View]\nCurZradians=0.2\n", kPi / 10, 0, 1, 0},
        StartCase{"HugeTiltClampsToPi", "[View]\nCurXYradians=100\n", 0, kPi, 0, 10},
        StartCase{"NegativeTilt", "[view]\ncurxyradians=-0.7\n", 0, -2 * kPi / 10, 0, -2}),
    [](const ::testing::TestParamInfo<StartCase>& case_info) {
        // The returned text becomes part of the test's name, so it must be unique within the suite
        // and hold only letters, digits and underscores.
        return std::string(case_info.param.name);
    });

struct FontCase {
    const char* name;
    const char* file;
    int points;
    bool bold;
};

class StartFontTest : public WindowTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(StartFontTest, FontKeysSetTheWindowFont) {
    const FontCase& c = GetParam();
    writeFile(settingsPath(), c.file);
    MainWindow& w = window();
    EXPECT_EQ(w.font().pointSize(), c.points);
    EXPECT_EQ(w.font().bold(), c.bold);
}

// A size may be written in hexadecimal: 0x0C is 12. Bold counts as a number, where any value but
// zero turns it on; text that is no number leaves the default, which is not bold. A key missing
// from the file keeps its default too, hence the 10 points in the Bold cases.
INSTANTIATE_TEST_SUITE_P(
    Files, StartFontTest,
    ::testing::Values(FontCase{"HexSize", "[Font]\nSize=0x0C\n", 12, false},
                      FontCase{"BoldNotANumber", "[Font]\nBold=yes\n", 10, false},
                      FontCase{"BoldAnyNonZero", "[Font]\nBold=7\n", 10, true}),
    [](const ::testing::TestParamInfo<FontCase>& case_info) {
        return std::string(case_info.param.name);
    });

TEST_F(WindowTest, StoredMarksAndZoomAreApplied) {
    writeFile(settingsPath(), "[View]\nUsrZradians=0.5\nZoom=2.5\nAutoRedraw=0\nDrawWidth=0\n");
    MainWindow& w = window();
    // The menu item and the view state are checked separately, because the setting has to reach
    // both.
    EXPECT_FALSE(w.viewPane().autoRedrawAction->isChecked());
    EXPECT_FALSE(w.viewPane().viewState().AutoRedraw);
    EXPECT_FALSE(w.viewPane().drawWidthAction->isChecked());
    EXPECT_FALSE(w.viewPane().viewState().DrawWidth);
    EXPECT_EQ(w.viewPane().viewState().Zoom, 2.5L);
    // Unlike the Cur angles, this one is not snapped to a tenth of pi: 0.5 would otherwise have
    // become 2pi/10, about 0.628.
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().UsrZradians, 0.5);
}

TEST_F(WindowTest, WithAutoOffTheFirstPaintShowsTheHintEvenWhenABarMoved) {
    // The stored turn moves the turn bar while the window is made; that
    // redraw has nothing to draw and must not replace the first plain paint.
    writeFile(settingsPath(), "[View]\nCurZradians=0.628318530717959\nAutoRedraw=0\n");
    MainWindow& w = window();
    // 10 * 0.628318530717959 / pi is 2, so the bar really leaves 0 and the case in question does
    // occur.
    EXPECT_EQ(w.viewPane().turnBar->value(), 2);
    EXPECT_FALSE(w.viewPane().viewArea->treeDrawPending());
    const QImage first = renderView();
    bool hint_ink = false;
    // One pixel that is not white within this rectangle near the top left corner is enough; the
    // text itself is not compared.
    for (int y = 16; y < 32; ++y)
        for (int x = 16; x < 120; ++x)
            hint_ink = hint_ink || !isWhite(first.pixel(x, y));
    EXPECT_TRUE(hint_ink);
}

TEST_F(WindowTest, ClosingWithoutAFileWritesEveryKey) {
    // Called only to create the window, so that there is one to close.
    window();
    closeWindow();
    const IniFile ini = IniFile::load(settingsPath());
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"Font", "Name"},         {"Font", "Size"},        {"Font", "Bold"},
        {"Slider", "Deviation"},  {"Slider", "Quants"},    {"Slider", "Average"},
        {"Slider", "Constant"},   {"Slider", "PointDraw"}, {"LeafSet", "GrdInterval"},
        {"LeafSet", "GrdVisble"}, {"LeafSet", "SnapTo"},   {"View", "CurZradians"},
        {"View", "CurXYradians"}, {"View", "UsrZradians"}, {"View", "UsrXYradians"},
        {"View", "Zoom"},         {"View", "AutoRedraw"},  {"View", "DrawWidth"}};
    for (const auto& [section, key] : keys)
        EXPECT_TRUE(ini.find(section, key).has_value()) << section << "/" << key;
    EXPECT_EQ(ini.find("Font", "Name"), "MS Sans Serif");
    EXPECT_EQ(ini.find("Font", "Size"), "10");
    EXPECT_EQ(ini.find("Font", "Bold"), "0");
    EXPECT_EQ(ini.find("View", "Zoom"), "10");
    EXPECT_EQ(ini.find("View", "AutoRedraw"), "1");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, ClosingWritesTheViewAsTheUserLeftIt) {
    writeFile(settingsPath(),
              "[Font]\nSize=0x0C\nBold=1\n[View]\nCurZradians=0.2\n"
              "[Slider]\nQuants=7\n[LeafSet]\nSnapTo=1\n");
    MainWindow& w = window();
    // One step below zero is -pi/10, which is expected in the file with 15 decimals.
    w.viewPane().tiltBar->setValue(-1);
    // The item starts checked, as the file does not mention it, so one trigger turns it off and 0
    // is written.
    w.viewPane().autoRedrawAction->trigger();
    // The answer must be queued before zoomClicked() asks for it.
    dialogs.input_answers.push_back(QString("2.5"));
    w.viewPane().zoomClicked();
    closeWindow();

    const IniFile ini = IniFile::load(settingsPath());
    // The size is written in decimal, whatever form it was read in.
    EXPECT_EQ(ini.find("Font", "Size"), "12");
    EXPECT_EQ(ini.find("Font", "Bold"), "1");
    // The snapped angle is written, not the 0.2 that was read.
    EXPECT_EQ(ini.find("View", "CurZradians"), "0.314159265358979");
    EXPECT_EQ(ini.find("View", "CurXYradians"), "-0.314159265358979");
    EXPECT_EQ(ini.find("View", "Zoom"), "2.5");
    EXPECT_EQ(ini.find("View", "AutoRedraw"), "0");
    // The editors' settings pass through unchanged.
    EXPECT_EQ(ini.find("Slider", "Quants"), "7");
    EXPECT_EQ(ini.find("LeafSet", "SnapTo"), "1");
}

// A zoom at the top of the 6-byte range is offered again as the dialog's
// default and written at the end, as any other zoom.
TEST_F(WindowTest, AZoomNearTheTopOfTheRangeSurvivesTheSession) {
    writeFile(settingsPath(), "[View]\nZoom=1.5E38\n[Slider]\nDeviation=1.6e38\n");
    MainWindow& w = window();
    // The expected value is rounded to the 6-byte format as well, since 1.5e38 need not be exact
    // in it.
    EXPECT_EQ(w.viewPane().viewState().Zoom, roundToReal48(1.5e38L));
    dialogs.input_answers.push_back(QString("1.6e38"));
    w.viewPane().zoomClicked();
    dialogs.input_answers.push_back(std::nullopt);  // Cancel: the default text comes back
    w.viewPane().zoomClicked();
    EXPECT_EQ(w.viewPane().viewState().Zoom, roundToReal48(1.6e38L));
    closeWindow();

    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().front();
    const IniFile ini = IniFile::load(settingsPath());
    EXPECT_EQ(ini.find("View", "Zoom"), "1.6E38");
    // The lower-case e of the input comes back as E: the number is read and formatted anew, not
    // copied as text.
    EXPECT_EQ(ini.find("Slider", "Deviation"), "1.6E38");
}

TEST_F(WindowTest, AFailedSettingsWriteIsReported) {
    // The settings "folder" is a plain file, so nothing can be written there.
    writeFile(path("blocker"), "not a folder");
    const std::string unwritable = path("blocker") + "/Vimble.Ini";
    { MainWindow w(model, dialogs, help, unwritable); }
    // The window above lives in its own block, so its destructor has already tried to write. This
    // check must stop the test on failure, because the next lines index the first message.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.starts_with("Unable to write to " + unwritable + ": "))
        << dialogs.messages[0].text;
    EXPECT_NE(dialogs.messages[0].text.find("Not a directory"), std::string::npos);
}

TEST_F(WindowTest, CloseEndsTheProgramLikeTheCloseBox) {
    MainWindow& w = window();
    w.show();
    int closings = 0;
    QObject::connect(&w, &MainWindow::closing, [&closings] { ++closings; });
    QTest::mouseClick(w.filePage().closeButton, Qt::LeftButton);
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(w.isVisible());
    // Closing only hid the window, so the same object can be shown again and closed the other way;
    // the count then goes from 1 to 2.
    w.show();
    w.close();  // the close box
    EXPECT_EQ(closings, 2);
}

}  // namespace
}  // namespace vimble::ui::testing
