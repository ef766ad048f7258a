// The profile editor window through its real handlers: painting with the
// mouse in both modes, the menu and its parameter dialogs, the ways it
// closes, the mode kept for the settings file, and what it paints.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "scripted_dialogs.h"
#include "tree/numeric.h"
#include "ui/editors/profile_editor.h"
#include "ui/help/help_context.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

// The warning for an answer that reads as a number but is refused, such as 0 quants or a constant
// of 201. An answer that is no number at all gets a different message and an error box.
constexpr const char* kInvalid = "Invalid number was entered. Old value will be preserved.";

ProfileValues filled(uint8_t v) {
    ProfileValues values;
    values.fill(v);
    return values;
}

// Both ends are included, so cells(p, 9, 14) gives six values. `to` may be at most the last cell,
// because one past it is used as the end iterator. The values become ints so that they compare
// with the vector<int> lists in the tests.
std::vector<int> cells(const TProfile& p, int from, int to) {
    return std::vector<int>(p.values.begin() + from, p.values.begin() + to + 1);
}

// Drives one editor by sending it events directly, in many tests without ever showing the window.
// Settings, mode flag and scripted dialogs belong to the fixture, so a test can set them
// beforehand and read back what the editor did to them.
class ProfileEditorTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // An answer still queued means that an input box the test counted on was never opened.
        EXPECT_TRUE(dialogs.input_answers.empty()) << "input answers left over";
    }

    // Loads the captions and values and lays the window out, but does not wait for the user as
    // editProfile does, so a test can send events right after it.
    void open(const ProfileValues& values) { editor.prepareEdit(captions, values); }

    // A client-area point over `cell` that reads `value`.
    QPoint at(int cell, int value) const {
        // The + 1 picks the middle of the cell's three pixel columns. Value 0 lies on kPlotBase,
        // one row below the last row of the plot, and each unit of value is one row up. This holds
        // only at the designed size; stretched() converts such a point for a larger window.
        return {editor.PlotLeft() + kCellWidth * cell + 1, kPlotBase - value};
    }

    // `button` is the one that caused the event and `buttons` are those down after it, as Qt
    // reports them: a move has no causing button and a release no longer lists its own. sendEvent
    // runs the handler before it returns, so results can be checked on the next line.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, editor.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&editor, &event);
    }
    void press(QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, pos, button, button);
    }
    void drag(QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton) {
        mouse(QEvent::MouseMove, pos, Qt::NoButton, buttons);
    }
    void release(QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
        mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
    }

    std::string caption() const { return editor.windowTitle().toStdString(); }

    // A point of the designed plot at the same place relative to the plot
    // as the window now has it.
    QPoint stretched(QPoint designed) const {
        // Scales the offset from the plot's corner, not the window coordinate, since the captions
        // to the left do not stretch. With a plot 700 wide, the middle of cell 10 has offset 31,
        // and 31 * 700 / 300 rounds to 72, inside the 70 to 76 that cell 10 then covers.
        const QRect area = editor.plotArea();
        return {
            area.left() +
                qRound((designed.x() - editor.PlotLeft()) * area.width() / double(kPlotWidth)),
            area.top() + qRound((designed.y() - kPlotTop) * area.height() / double(kPlotHeight))};
    }

    // These three must stay declared before the editor: it is constructed from them and goes on
    // using them, so they have to be built first and destroyed last. Menu commands and mode
    // changes show up directly in generators and point_draw.
    GeneratorSettings generators;
    bool point_draw = true;
    ScriptedDialogs dialogs;
    Tslider editor{generators, point_draw, dialogs};
    ProfileCaptions captions{QStringLiteral("wide top caption"), QStringLiteral("middle"),
                             QStringLiteral("0"), QStringLiteral("position")};
};

// ---------------------------------------------------------------- the window

TEST_F(ProfileEditorTest, LaysItselfOutByTheCaptions) {
    open(filled(0));
    const int widest = std::max({editor.topValueLabel->width(), editor.middleValueLabel->width(),
                                 editor.bottomValueLabel->width()});
    EXPECT_EQ(editor.topValueLabel->text(), "wide top caption");
    EXPECT_EQ(editor.positionLabel->text(), "position");
    // The widest caption sets the plot's left edge, with a gap of 5. The window width is then that
    // caption, the gap, the plot's 300 and a right margin of 5, hence widest + 310.
    EXPECT_EQ(editor.PlotLeft(), widest + 5);
    EXPECT_EQ(editor.size(), QSize(widest + 310, editor.positionLabel->height() + 210));
    EXPECT_EQ(editor.minimumSize(), editor.size());  // the smallest it can be made
    // QRect::right() and bottom() name the last pixel inside the rectangle, so the + 1 gives the
    // edge just past it.
    EXPECT_EQ(editor.positionLabel->geometry().right() + 1, editor.width() - 5);
    EXPECT_EQ(editor.bottomValueLabel->geometry().bottom() + 1, kPlotBase);
    EXPECT_EQ(editor.closeButton->geometry(),
              QRect(0, editor.height() - 17, 17, 17));  // bottom left

    // Narrower captions on the next opening move the plot left.
    captions = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("x")};
    // Assigning the captions has not touched the editor yet, so this still reads the layout of the
    // first opening.
    const int before = editor.PlotLeft();
    open(filled(0));
    EXPECT_LT(editor.PlotLeft(), before);
    EXPECT_EQ(editor.width(), editor.PlotLeft() + 305);
}

TEST_F(ProfileEditorTest, UserCanMakeItLargerAndItOpensAtItsDesignedSize) {
    open(filled(0));
    const QSize designed = editor.size();
    EXPECT_FALSE(editor.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_EQ(editor.minimumSize(), designed);
    // QWIDGETSIZE_MAX is Qt's default, meaning that no maximum has been set.
    EXPECT_EQ(editor.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(editor.plotArea(), QRect(editor.PlotLeft(), kPlotTop, kPlotWidth, kPlotHeight));

    // Qt holds back the resize event of a hidden widget until it is shown, so the window is made
    // visible before the positions of its labels are checked.
    editor.show();
    editor.resize(designed * 2);
    QApplication::processEvents();
    ASSERT_EQ(editor.size(), designed * 2);
    // The plot takes all the room; captions and button keep to its edges
    // and the window's corners.
    const QRect area = editor.plotArea();
    // Doubling the window adds its designed size once, and the plot gets all of it. With a widest
    // caption of 60 the window goes from 370 to 740 wide and the plot from 300 to 670.
    EXPECT_EQ(area, QRect(editor.PlotLeft(), kPlotTop, kPlotWidth + designed.width(),
                          kPlotHeight + designed.height()));
    EXPECT_EQ(editor.topValueLabel->y(), kPlotTop);
    EXPECT_EQ(editor.bottomValueLabel->geometry().bottom(), area.bottom());
    EXPECT_EQ(editor.positionLabel->geometry().right() + 1, editor.width() - 5);
    EXPECT_EQ(editor.positionLabel->y(), area.bottom() + 3);
    EXPECT_EQ(editor.closeButton->geometry(), QRect(0, editor.height() - 17, 17, 17));

    // No smaller than designed.
    editor.resize(designed / 2);
    QApplication::processEvents();
    EXPECT_EQ(editor.size(), designed);

    // The next opening is at the designed size again.
    editor.resize(designed * 2);
    open(filled(0));
    EXPECT_EQ(editor.size(), designed);
    EXPECT_EQ(editor.plotArea().size(), QSize(kPlotWidth, kPlotHeight));
    editor.hide();
}

TEST_F(ProfileEditorTest, ModalWithItsHelpContextAndFont) {
    EXPECT_TRUE(editor.isModal());
    EXPECT_EQ(ownHelpContext(&editor), kHelpProfileEditor);
    EXPECT_EQ(helpContextFor(editor.plotMenu), kHelpProfileEditor);
    // QFont::family() returns the family that was asked for, so this holds even where the font is
    // not installed.
    EXPECT_EQ(editor.font().family(), "MS Sans Serif");
    EXPECT_EQ(editor.font().pixelSize(), 13);
    EXPECT_TRUE(editor.font().bold());
}

// ---------------------------------------------------------------- the mouse

TEST_F(ProfileEditorTest, PointStrokePaintsEachCellItMovesOver) {
    open(filled(0));
    press(at(10, 50));
    EXPECT_EQ(editor.ProfileBuffer.values[10], 0) << "a press alone paints nothing";
    // The first move paints even though it stays in the cell of the press, so a stroke needs at
    // least one move to leave a mark.
    drag(at(10, 50));
    drag(at(11, 60));
    drag(at(13, 70));  // a fast move skips cell 12
    release(at(13, 70));
    EXPECT_EQ(cells(editor.ProfileBuffer, 9, 14), (std::vector<int>{0, 50, 60, 0, 70, 0}));
    // The readout counts cells from 1 while the array counts from 0, so cell 13 reads as 14.
    EXPECT_EQ(caption(), "(14,70)");

    // Beyond the plot the border cell and the top value are painted.
    press(at(98, 10));
    // 20 rows above the window would read as 225 and the x lies right of cell 99; both are held to
    // the plot's limits, giving value 200 in cell 99.
    drag(QPoint(editor.width() + 40, -20));
    release(QPoint(editor.width() + 40, -20));
    EXPECT_EQ(editor.ProfileBuffer.values[99], 200);
    EXPECT_EQ(caption(), "(100,200)");
    // Moves after the release only follow the readout.
    drag(at(20, 30), Qt::NoButton);
    EXPECT_EQ(editor.ProfileBuffer.values[20], 0);
    EXPECT_EQ(caption(), "(21,30)");
}

TEST_F(ProfileEditorTest, RightButtonOpensTheMenuAndPaintsNothing) {
    for (const bool point_mode : {true, false}) {
        // The mode is chosen before the opening, and opening keeps it, so both stroke handlers see
        // the right button.
        point_mode ? editor.pointModeClicked() : editor.lineModeClicked();
        open(filled(40));
        press(at(10, 150), Qt::RightButton);
        drag(at(12, 150), Qt::RightButton);
        drag(at(14, 150), Qt::RightButton);
        release(at(14, 150), Qt::RightButton);
        EXPECT_EQ(editor.ProfileBuffer.values, filled(40)) << "point mode " << point_mode;
    }
    // Mouse events sent by hand do not make Qt produce a context menu event, so it is sent
    // separately.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at(10, 10), editor.mapToGlobal(at(10, 10)));
    QApplication::sendEvent(&editor, &menu);
    // Being reached at all shows that opening the menu does not block the handler until the menu
    // is closed.
    EXPECT_TRUE(editor.plotMenu->isVisible());
    editor.plotMenu->close();
}

TEST_F(ProfileEditorTest, StrokeEndsWhenTheLeftButtonIsNoLongerDown) {
    // A menu opened mid-stroke takes the release; the next move must not paint.
    open(filled(0));
    press(at(10, 50));
    drag(at(10, 50));
    // The left button is missing from the held buttons, which ends the stroke. The following move
    // has it down again but still paints nothing, because only a new press starts a stroke.
    drag(at(11, 90), Qt::RightButton);
    drag(at(12, 90), Qt::LeftButton);
    EXPECT_EQ(cells(editor.ProfileBuffer, 10, 12), (std::vector<int>{50, 0, 0}));
}

TEST_F(ProfileEditorTest, LineDragSetsTheCellsOnRelease) {
    editor.lineModeAction->trigger();
    open(filled(7));
    press(at(80, 0));
    // Line mode ignores the points passed on the way; only the press and the release decide the
    // result.
    drag(at(50, 60));
    EXPECT_EQ(editor.ProfileBuffer.values, filled(7)) << "the line waits for the release";
    release(at(20, 120));
    std::vector<int> falling;
    // The line drops 120 over 60 cells, so 2 a cell: cell 20 gets 120, cell 50 gets 60 and cell 80
    // gets 0. Drawing from right to left gives the same cells as from left to right would.
    for (int v = 120; v >= 0; v -= 2)
        falling.push_back(v);
    EXPECT_EQ(cells(editor.ProfileBuffer, 20, 80), falling);
    EXPECT_EQ(editor.ProfileBuffer.values[19], 7);
    EXPECT_EQ(editor.ProfileBuffer.values[81], 7);
    EXPECT_EQ(caption(), "(21,120)");

    // Press and release in one cell: the value of the press.
    press(at(5, 30));
    release(at(5, 180));
    EXPECT_EQ(editor.ProfileBuffer.values[5], 30);
}

TEST_F(ProfileEditorTest, LinesReachTheFirstAndTheLastCell) {
    editor.lineModeClicked();
    open(filled(7));          // lays the plot out, for the points below
    std::vector<int> rising;  // 0, 2, ... 100
    for (int v = 0; v <= 100; v += 2)
        rising.push_back(v);
    // The points are computed as the table is built, and at() depends on PlotLeft(), so the
    // opening above has to come first. Each line rises by 2 a cell, so the same 51 values fit
    // whichever way it is drawn.
    const struct {
        const char* name;
        QPoint press;
        QPoint release;
        int first;  // the line covers cells first .. first + 50
    } cases[] = {
        {"from cell 0", at(0, 0), at(50, 100), 0},
        {"to cell 0", at(50, 100), at(0, 0), 0},
        {"from the plot's left edge", QPoint(editor.PlotLeft(), kPlotBase), at(50, 100), 0},
        {"from cell 99", at(99, 100), at(49, 0), 49},
        {"to cell 99", at(49, 0), at(99, 100), 49},
    };
    for (const auto& c : cases) {
        open(filled(7));
        press(c.press);
        drag(c.release);
        release(c.release);
        EXPECT_EQ(cells(editor.ProfileBuffer, c.first, c.first + 50), rising) << c.name;
        // The neighbours just outside the line must keep their 7. The two guards skip a neighbour
        // that does not exist: there is none left of cell 0, and none right of cell 99 when first
        // is 49.
        if (c.first > 0) {
            EXPECT_EQ(editor.ProfileBuffer.values[c.first - 1], 7) << c.name;
        }
        if (c.first + 50 < kProfileCells - 1) {
            EXPECT_EQ(editor.ProfileBuffer.values[c.first + 51], 7) << c.name;
        }
    }
}

TEST_F(ProfileEditorTest, StrokesAtTwiceTheSizeSetTheCellsOfTheDesignedSize) {
    // Each stroke as a row of points of the designed plot; played over the
    // window at twice its size at the same places relative to the plot.
    struct Case {
        const char* name;
        bool point_mode;
        std::vector<QPoint> points;  // press, moves, release
    };
    std::vector<QPoint> sweep;  // every cell, the value rising and falling
    // Each pixel column is visited, so a cell is painted three times and keeps the value of the
    // last visit. The value starts at 100, falls to 0 at x = 100 and climbs back to 100 at x =
    // 200.
    for (int x = 0; x < kPlotWidth; ++x)
        sweep.push_back(QPoint(editor.PlotLeft() + x, kPlotBase - std::abs(100 - x % 200)));
    const Case cases[] = {
        {"point stroke", true, {at(10, 50), at(10, 50), at(11, 60), at(13, 70), at(40, 199)}},
        {"point sweep", true, sweep},
        {"line down", false, {at(80, 0), at(50, 60), at(20, 120)}},
        {"line up to the last cell", false, {at(49, 0), at(99, 100)}},
        {"line in one cell", false, {at(5, 30), at(5, 180)}},
    };
    for (const Case& c : cases) {
        c.point_mode ? editor.pointModeClicked() : editor.lineModeClicked();
        // `place` maps each designed point to the window as it is now. The last point gets a move
        // before its release, since in Point mode it is the moves that paint.
        const auto play = [&](const std::function<QPoint(QPoint)>& place) {
            press(place(c.points.front()));
            // Covers only the points between the first and the last; a case with two points has
            // none, and the loop does not run.
            for (std::size_t i = 1; i + 1 < c.points.size(); ++i)
                drag(place(c.points[i]));
            drag(place(c.points.back()));
            release(place(c.points.back()));
        };
        open(filled(7));
        play([](QPoint p) { return p; });
        // A copy, because the next opening overwrites the buffer.
        const TProfile designed = editor.ProfileBuffer;
        const std::string designed_caption = caption();
        // A stroke that painted nothing would match at both sizes and prove nothing.
        ASSERT_NE(designed.values, filled(7)) << c.name << ": the stroke paints";

        // Refills the buffer so that nothing from the first run can pass for the second, and
        // brings the window to the designed size that is read next.
        open(filled(7));
        const QSize designed_size = editor.size();
        editor.resize(designed_size * 2);
        ASSERT_EQ(editor.plotArea().width(), kPlotWidth + designed_size.width()) << c.name;
        play([this](QPoint p) { return stretched(p); });
        EXPECT_EQ(editor.ProfileBuffer.values, designed.values) << c.name;
        EXPECT_EQ(caption(), designed_caption) << c.name;
    }
}

TEST_F(ProfileEditorTest, LineStartsOnlyFromAPressOfTheSameDrag) {
    editor.lineModeClicked();
    open(filled(7));
    // One complete line first, so the editor has already held a start point when the cases begin.
    // Cell 11 lies between two ends at 100 and shows that the line was really drawn.
    press(at(10, 100));
    release(at(12, 100));
    ASSERT_EQ(editor.ProfileBuffer.values[11], 100);

    struct Case {
        const char* name;
        std::function<void()> before_release;
    };
    const Case cases[] = {
        {"release with no press since the last line", [] {}},
        {"press of an earlier opening",
         [this] {
             // Opening again has to drop the pending press along with the old values.
             press(at(40, 200));
             open(filled(7));
         }},
        {"press in Point mode",
         [this] {
             // Only the press happens in Point mode; switching back to Line mode makes the release
             // the only thing that could draw, and leaves the mode as the next case needs it.
             editor.pointModeClicked();
             press(at(40, 200));
             editor.lineModeClicked();
         }},
        {"right-button press", [this] { press(at(40, 200), Qt::RightButton); }},
    };
    for (const Case& c : cases) {
        open(filled(7));
        c.before_release();
        // If the press at cell 40 were still remembered, this would draw a slope from 200 down to
        // 0 at cell 60.
        release(at(60, 0));
        EXPECT_EQ(editor.ProfileBuffer.values, filled(7)) << c.name;
    }
}

TEST_F(ProfileEditorTest, PointModeRepaintsOnlyTheColumnItChanges) {
    open(filled(0));
    editor.show();
    QApplication::processEvents();

    // A filter sees an event before the editor does. Returning false passes it on, so the editor
    // still paints while the regions are being collected.
    struct PaintRecorder : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } recorder;
    // Installed only after the window's first full paint has been processed, which would otherwise
    // be recorded too.
    editor.installEventFilter(&recorder);
    press(at(30, 50));
    drag(at(30, 50));
    QApplication::processEvents();
    // Cell 30 starts 30 * 3 = 90 pixels into the plot. The full height is expected, not just the
    // part between the old and the new bar.
    const QRect column(editor.PlotLeft() + 90, kPlotTop, 3, kPlotHeight);
    EXPECT_EQ(recorder.painted, QRegion(column));
    release(at(30, 50));
    editor.removeEventFilter(&recorder);
    editor.hide();
}

// ---------------------------------------------------------------- the menu

TEST_F(ProfileEditorTest, MenuCommandsRunWithTheSettings) {
    // The deviation keeps its default, and the Gauss case reads it from the same settings object.
    generators.Constant = 150;
    generators.Quants = 2;
    generators.Average = 1;
    struct Case {
        QAction* item;
        std::function<void(TProfile&)> expected;
    };
    const Case cases[] = {
        {editor.gaussAction, [this](TProfile& p) { GaussProfile(p, generators.Deviation); }},
        {editor.linPlusAction, [](TProfile& p) { LinProfile(p, true); }},
        {editor.linMinusAction, [](TProfile& p) { LinProfile(p, false); }},
        {editor.constAction, [](TProfile& p) { ConstProfile(p, 150); }},
        {editor.quantizeAction, [](TProfile& p) { QuantizeProfile(p, 2); }},
        {editor.averageAction, [](TProfile& p) { AverageProfile(p, 1); }},
    };
    for (const Case& c : cases) {
        ProfileValues start{};
        // Two unequal neighbours among zeros give quantizing and averaging something to change.
        start[50] = 200;
        start[51] = 30;
        open(start);
        // Copied from the buffer, not built fresh, because opening leaves the sum as it was and
        // the whole profile is compared.
        TProfile expected = editor.ProfileBuffer;
        c.expected(expected);
        c.item->trigger();
        EXPECT_EQ(editor.ProfileBuffer, expected) << c.item->text().toStdString();
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ProfileEditorTest, QuantizeSetupWarnsOnZeroAndStopsOnLetters) {
    open(filled(200));
    // Queued before the trigger, since the input box takes its answer while the command is
    // running.
    dialogs.input_answers.push_back(QStringLiteral("0"));
    editor.quantizeSetupAction->trigger();
    ASSERT_EQ(dialogs.input_boxes.size(), 1u);
    EXPECT_EQ(dialogs.input_boxes[0].caption, "Quantize setup");
    EXPECT_EQ(dialogs.input_boxes[0].prompt, "Enter new quant # (1-100):");
    EXPECT_EQ(dialogs.input_boxes[0].default_text, "10");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Message::kWarning);
    EXPECT_EQ(dialogs.messages[0].text, kInvalid);
    // Zero is a number but outside 1 to 100: the setting stays at 10 and the command still runs.
    // Below, letters are reported as an error and the command does not run at all.
    EXPECT_EQ(generators.Quants, 10);
    TProfile quantized;
    ConstProfile(quantized, 200);
    QuantizeProfile(quantized, 10);
    EXPECT_EQ(editor.ProfileBuffer.values, quantized.values) << "runs with the old Quants";

    open(filled(200));
    dialogs.input_answers.push_back(QStringLiteral("ten"));
    editor.quantizeSetupAction->trigger();
    // The recorder keeps the first half's message, so the new one has index 1.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].kind, Message::kError);
    EXPECT_EQ(dialogs.messages[1].text, "'ten' is not a valid integer value");
    EXPECT_EQ(generators.Quants, 10);
    EXPECT_EQ(editor.ProfileBuffer.values, filled(200)) << "nothing runs";
}

TEST_F(ProfileEditorTest, SetupAnswersChangeTheSettingsThenRunTheCommand) {
    struct Case {
        QAction* item;
        std::optional<QString> answer;  // nothing: Cancel
        std::function<bool()> setting_is;
        std::function<void(TProfile&)> expected;
        bool warns;
    };
    // The cases build on each other through the shared settings: 0.5 must be stored before Cancel
    // and the too small deviation can be seen to keep it, 33 before 201 is refused, and 3 before
    // 51 is refused. Reordering them breaks the expectations.
    const Case cases[] = {
        {editor.gaussSetupAction, QStringLiteral("0.5"),
         [this] { return generators.Deviation == roundToReal48(0.5L); },
         [](TProfile& p) { GaussProfile(p, roundToReal48(0.5L)); }, false},
        // Cancel regenerates with the deviation as it was.
        {editor.gaussSetupAction, std::nullopt,
         [this] { return generators.Deviation == roundToReal48(0.5L); },
         [](TProfile& p) { GaussProfile(p, roundToReal48(0.5L)); }, false},
        // Too small for the 6-byte real: it would be stored as 0.
        {editor.gaussSetupAction, QStringLiteral("1E-45"),
         [this] { return generators.Deviation == roundToReal48(0.5L); },
         [](TProfile& p) { GaussProfile(p, roundToReal48(0.5L)); }, true},
        {editor.constSetupAction, QStringLiteral("33"),
         [this] { return generators.Constant == 33; }, [](TProfile& p) { ConstProfile(p, 33); },
         false},
        {editor.constSetupAction, QStringLiteral("201"),
         [this] { return generators.Constant == 33; }, [](TProfile& p) { ConstProfile(p, 33); },
         true},
        {editor.averageSetupAction, QStringLiteral("3"), [this] { return generators.Average == 3; },
         [](TProfile& p) { AverageProfile(p, 3); }, false},
        {editor.averageSetupAction, QStringLiteral("51"),
         [this] { return generators.Average == 3; }, [](TProfile& p) { AverageProfile(p, 3); },
         true},
    };
    for (const Case& c : cases) {
        ProfileValues start{};
        start[50] = 200;
        open(start);
        TProfile expected = editor.ProfileBuffer;
        c.expected(expected);
        // Messages are cleared for each case, while the input boxes pile up for the checks after
        // the loop.
        dialogs.messages.clear();
        dialogs.input_answers.push_back(c.answer);
        c.item->trigger();
        const std::string name =
            dialogs.input_boxes.back().caption + " " + (c.answer ? c.answer->toStdString() : "");
        EXPECT_TRUE(c.setting_is()) << name;
        EXPECT_EQ(editor.ProfileBuffer, expected) << name;
        EXPECT_EQ(dialogs.texts(),
                  c.warns ? std::vector<std::string>{kInvalid} : std::vector<std::string>{})
            << name;
    }
    // Box n belongs to case n. Box 1 offers the 0.5 stored by case 0, and box 4 the 33 stored by
    // case 3.
    EXPECT_EQ(dialogs.input_boxes[1].default_text, "0.5");
    EXPECT_EQ(dialogs.input_boxes[4].default_text, "33");
}

// ---------------------------------------------------------------- the mode

TEST_F(ProfileEditorTest, ModeItemsAreExclusiveAndKeepThePointDrawFlag) {
    EXPECT_TRUE(editor.pointModeAction->isChecked());
    EXPECT_FALSE(editor.lineModeAction->isChecked());
    editor.lineModeAction->trigger();
    EXPECT_FALSE(editor.pointModeAction->isChecked());
    EXPECT_TRUE(editor.lineModeAction->isChecked());
    EXPECT_FALSE(point_draw);
    editor.lineModeAction->trigger();  // choosing the checked item keeps it
    EXPECT_TRUE(editor.lineModeAction->isChecked());
    EXPECT_FALSE(point_draw);
    editor.pointModeAction->trigger();
    EXPECT_TRUE(editor.pointModeAction->isChecked());
    EXPECT_FALSE(editor.lineModeAction->isChecked());
    EXPECT_TRUE(point_draw);

    // A second editor shows that the starting mode is taken from the flag it is given.
    bool line_mode_flag = false;
    Tslider line_editor(generators, line_mode_flag, dialogs);
    EXPECT_FALSE(line_editor.pointModeAction->isChecked());
    EXPECT_TRUE(line_editor.lineModeAction->isChecked());
}

TEST_F(WindowTest, ProfileEditorModeIsWrittenToTheSettingsAtExit) {
    window();
    // Built on the model's own settings and flag, so what is changed here is what the main window
    // saves when it closes.
    Tslider editor(model.generators, model.PointDraw, dialogs);
    ASSERT_TRUE(editor.pointModeAction->isChecked());
    editor.lineModeAction->trigger();
    dialogs.input_answers.push_back(QStringLiteral("25"));
    editor.quantizeSetupAction->trigger();
    closeWindow();
    std::ifstream in(settingsPath());
    // The extra parentheses round the first argument keep this from being parsed as a function
    // declaration.
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("PointDraw=0"), std::string::npos) << file;
    EXPECT_NE(file.find("Quants=25"), std::string::npos) << file;
}

// ---------------------------------------------------------------- closing

TEST_F(ProfileEditorTest, EveryWayOfClosingHandsTheValuesBackWithTheSum) {
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"close button", [this] { editor.closeButton->click(); }},
        {"close box", [this] { editor.close(); }},
        {"Escape",
         [this] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&editor, &key);
         }},
    };
    for (const Case& c : cases) {
        // An impossible sum, renewed for each case, shows that this way of closing computed it.
        editor.ProfileBuffer.sum = -1;
        bool ran = false;
        // editProfile does not return until the editor is closed, so the strokes and the closing
        // are queued here and run from its event loop.
        QTimer::singleShot(0, &editor, [&] {
            ran = true;
            EXPECT_TRUE(editor.isVisible()) << c.name;
            press(at(3, 77));
            drag(at(3, 77));
            release(at(3, 77));
            c.close();
        });
        const ProfileValues out = editor.editProfile(captions, filled(10));
        ASSERT_TRUE(ran) << c.name;
        EXPECT_FALSE(editor.isVisible()) << c.name;
        ProfileValues expected = filled(10);
        expected[3] = 77;
        EXPECT_EQ(out, expected) << c.name;
        // 99 untouched cells of 10 and one of 77 make 1067.
        EXPECT_EQ(editor.ProfileBuffer.sum, 99 * 10 + 77) << c.name;
    }
}

TEST_F(ProfileEditorTest, OpeningCopiesTheValuesAndLeavesTheSum) {
    editor.ProfileBuffer.sum = 4321;
    ProfileValues values;
    // Cells 0 to 99 hold their own index, so a shifted or partial copy would show. Their sum would
    // be 4950, and the 4321 checked below shows that opening does not compute it.
    std::iota(values.begin(), values.end(), uint8_t{0});
    open(values);
    EXPECT_EQ(editor.ProfileBuffer.values, values);
    EXPECT_EQ(editor.ProfileBuffer.sum, 4321);
}

// ---------------------------------------------------------------- painting

TEST_F(ProfileEditorTest, BarsFillTheLargerPlot) {
    const auto render = [this] {
        QImage image(editor.size(), QImage::Format_RGB32);
        // Red is neither black nor white, so a plot pixel that the editor fails to paint is
        // caught.
        image.fill(Qt::red);
        editor.render(&image);
        return image;
    };
    open(filled(200));
    editor.resize(editor.size() * 2);
    QImage image = render();
    const QRect area = editor.plotArea();
    // Strictly more than double, because the margins do not grow and the plot gets their share
    // too.
    ASSERT_GT(area.width(), 2 * kPlotWidth);
    ASSERT_GT(area.height(), 2 * kPlotHeight);
    // Full bars leave no pixel of the area white, nor paint outside it.
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            ASSERT_TRUE(isBlack(image.pixel(x, y))) << x << "," << y;
    const QRgb shadow = editor.palette().color(QPalette::Dark).rgb();
    const QRgb light = editor.palette().color(QPalette::Light).rgb();
    EXPECT_EQ(image.pixel(area.left() - 2, area.center().y()), shadow);
    EXPECT_EQ(image.pixel(area.center().x(), area.top() - 2), shadow);
    EXPECT_EQ(image.pixel(area.right() + 2, area.center().y()), light);
    EXPECT_EQ(image.pixel(area.center().x(), area.bottom() + 2), light);

    // Bars of other heights, at the middle of each stretched column: the
    // bar reaches its share of the area's height (within a pixel of the
    // rounding) and the rest stays white.
    ProfileValues values{};
    values[0] = 200;
    values[50] = 100;
    values[51] = 50;
    values[99] = 255;  // no higher than the plot
    open(values);
    editor.resize(editor.size() * 2);
    image = render();
    ASSERT_EQ(editor.plotArea(), area);
    for (int cell = 0; cell < kProfileCells; ++cell) {
        const int x = area.left() + int((cell + 0.5) * area.width() / kProfileCells);
        // In an area 424 high, 50 gives 50 * 424 / 200 = 106 rows, 100 gives 212, and 255 is first
        // cut to 200 and fills all 424.
        const int height = std::min<int>(values[cell], kPlotMaxValue) * area.height() / 200;
        const int bar_top = area.bottom() + 1 - height;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // Skips the edge row and one row on either side of it, where rounding may go either
            // way.
            if (std::abs(y - bar_top) > 1) {
                ASSERT_EQ(isBlack(image.pixel(x, y)), y > bar_top)
                    << "cell " << cell << " at " << x << "," << y;
                ASSERT_TRUE(isBlack(image.pixel(x, y)) || isWhite(image.pixel(x, y)));
            }
        }
    }
    EXPECT_TRUE(isBlack(image.pixel(area.left(), area.top())));
    EXPECT_TRUE(isBlack(image.pixel(area.right(), area.top())));
    EXPECT_FALSE(isBlack(image.pixel(area.right(), area.top() - 1)));
}

TEST_F(ProfileEditorTest, RendersWhitePlotSunkenFrameAndBlackBars) {
    ProfileValues values{};
    values[0] = 200;
    values[2] = 100;
    values[99] = 255;  // from a property file: no higher than the plot
    open(values);
    QImage image(editor.size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    editor.render(&image);
    const int left = editor.PlotLeft();
    const auto pixel = [&](int x, int y) { return image.pixel(x, y); };

    // Cell 0 fills its three columns to the top; cell 1 (0) stays white.
    for (int x = left; x < left + 3; ++x) {
        EXPECT_TRUE(isBlack(pixel(x, kPlotTop)));
        EXPECT_TRUE(isBlack(pixel(x, kPlotBase - 1)));
    }
    for (int y = kPlotTop; y < kPlotBase; ++y)
        EXPECT_TRUE(isWhite(pixel(left + 4, y))) << y;
    // Cell 2 (100): black from row 105 down to 204, white above.
    EXPECT_TRUE(isWhite(pixel(left + 6, 104)));
    // The base is row 205, so a bar of 100 begins at 205 - 100 = 105. Its columns are left + 6 to
    // left + 8; left + 9 already belongs to the empty cell 3.
    EXPECT_TRUE(isBlack(pixel(left + 6, 105)));
    EXPECT_TRUE(isBlack(pixel(left + 8, 204)));
    EXPECT_TRUE(isWhite(pixel(left + 9, 150)));
    // Cell 99 (255) stops at the plot's top edge.
    EXPECT_TRUE(isBlack(pixel(left + 297, kPlotTop)));
    EXPECT_FALSE(isBlack(pixel(left + 297, kPlotTop - 1)));

    // The frame: shadow left and top, highlight right and bottom.
    const QRgb shadow = editor.palette().color(QPalette::Dark).rgb();
    const QRgb light = editor.palette().color(QPalette::Light).rgb();
    // The frame stands one pixel off the plot: shadow at 2 and 3 pixels to the left, and the
    // window colour in the gap between. The last plot column is left + 299 and the last row 204,
    // so the highlight is met at left + 301 and row 206.
    EXPECT_EQ(pixel(left - 2, 100), shadow);
    EXPECT_EQ(pixel(left - 3, 100), shadow);
    EXPECT_EQ(pixel(left + 150, 3), shadow);
    EXPECT_EQ(pixel(left + 301, 100), light);
    EXPECT_EQ(pixel(left + 150, 206), light);
    EXPECT_EQ(pixel(left - 1, 100), editor.palette().color(QPalette::Window).rgb());
}

}  // namespace
}  // namespace vimble::ui::testing
