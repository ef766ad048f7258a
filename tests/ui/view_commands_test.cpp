// The view menu, the two scroll bars and the paint behaviour of the view area.

#include <QAction>
#include <QScrollBar>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tree/numeric.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

// Triggers the view actions and moves the scroll bars, then checks three results: the bar
// positions, the angles and settings in viewState(), and how many redraws were asked for.
// drawRequests() is a running count, so a test takes it before an action and compares the
// difference. It counts requests and not paints; tests that care about pixels call renderView() to
// paint and look at the image. Input box answers are queued in dialogs before the zoom command
// that reads them.
constexpr double kPi = std::numbers::pi;
using Names = std::vector<std::string>;

TEST_F(WindowTest, SideViewTwiceRoundsFirstThenKeepsTheExactTilt) {
    MainWindow& w = window();
    int draws = w.viewPane().viewArea->drawRequests();
    w.viewPane().sideViewAction->trigger();
    // The side view's exact tilt is -pi/4, which is -2.5 bar steps of pi/10. The bar holds whole
    // steps and lands on -2, and its change sets the angle to -2 * pi/10 = -pi/5.
    EXPECT_EQ(w.viewPane().tiltBar->value(), -2);
    EXPECT_EQ(w.viewPane().turnBar->value(), 0);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurXYradians, -kPi / 5);
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws + 1);

    draws = w.viewPane().viewArea->drawRequests();
    w.viewPane().sideViewAction->trigger();
    EXPECT_EQ(w.viewPane().tiltBar->value(), -2);
    // The bar already stands at -2, so it reports no change and nothing overwrites the exact -pi/4
    // this time.
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurXYradians, -kPi / 4);
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws);  // no bar moved, no redraw
}

TEST_F(WindowTest, TopViewFromAnyPositionEndsFlatAndUnturned) {
    MainWindow& w = window();
    w.viewPane().turnBar->setValue(7);
    w.viewPane().tiltBar->setValue(-3);
    w.viewPane().topViewAction->trigger();
    EXPECT_EQ(w.viewPane().turnBar->value(), 0);
    // The top view is a tilt of pi/2, exactly 5 steps of pi/10, so unlike the side view it loses
    // nothing to the bar's rounding.
    EXPECT_EQ(w.viewPane().tiltBar->value(), 5);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurXYradians, kPi / 2);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurZradians, 0);
}

TEST_F(WindowTest, ScrollBarsSetTheAnglesByTenthsOfPiAndRedraw) {
    MainWindow& w = window();
    const int draws = w.viewPane().viewArea->drawRequests();
    w.viewPane().turnBar->setValue(3);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurZradians, 3 * kPi / 10);
    w.viewPane().tiltBar->setValue(-10);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurXYradians, -kPi);
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws + 2);
    // Beyond the range the bar clamps; an unchanged position does nothing.
    w.viewPane().tiltBar->setValue(-30);
    // -30 is clamped to -10, where the bar already is, so no change is signalled and the count
    // stays at two.
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws + 2);
}

TEST_F(WindowTest, SetThenUserViewReturnsToTheStoredView) {
    MainWindow& w = window();
    w.viewPane().turnBar->setValue(4);
    w.viewPane().tiltBar->setValue(-1);
    const int draws_before_set = w.viewPane().viewArea->drawRequests();
    w.viewPane().setUserViewAction->trigger();
    // Storing the view only remembers it; the picture is the same, so no redraw is asked for.
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws_before_set);
    w.viewPane().turnBar->setValue(-6);
    w.viewPane().tiltBar->setValue(8);

    const int draws = w.viewPane().viewArea->drawRequests();
    w.viewPane().userViewAction->trigger();
    EXPECT_EQ(w.viewPane().turnBar->value(), 4);
    EXPECT_EQ(w.viewPane().tiltBar->value(), -1);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurZradians, 4 * kPi / 10);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurXYradians, -kPi / 10);
    // Both bars move on the way back and each may ask for a redraw, so only an increase is
    // checked, not an exact number.
    EXPECT_GT(w.viewPane().viewArea->drawRequests(), draws);
}

TEST_F(WindowTest, PerspectiveReturnsToTheStartView) {
    MainWindow& w = window();
    w.viewPane().turnBar->setValue(2);
    w.viewPane().tiltBar->setValue(2);
    w.viewPane().perspectiveAction->trigger();
    EXPECT_EQ(w.viewPane().turnBar->value(), 0);
    EXPECT_EQ(w.viewPane().tiltBar->value(), 0);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurZradians, 0);
    EXPECT_DOUBLE_EQ(w.viewPane().viewState().CurXYradians, 0);
}

TEST_F(WindowTest, BlankItemsDoNothing) {
    MainWindow& w = window();
    const int draws = w.viewPane().viewArea->drawRequests();
    const ViewState before = w.viewPane().viewState();
    w.viewPane().blankAction->trigger();
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws);
    EXPECT_EQ(w.viewPane().viewState().Zoom, before.Zoom);
    EXPECT_EQ(w.viewPane().viewState().CurXYradians, before.CurXYradians);
}

// One answer to the zoom box and what must follow from it. An empty message means that no message
// box may appear.
struct ZoomCase {
    const char* name;
    std::optional<QString> answer;  // nothing: Cancel
    long double zoom_after;
    std::optional<std::string> message;
    bool redraws;
};

// WindowTest already brings the gtest Test base, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ZoomTest : public WindowTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomTest, AnswerDecidesZoomMessageAndRedraw) {
    const ZoomCase& c = GetParam();
    MainWindow& w = window();
    const int draws = w.viewPane().viewArea->drawRequests();
    dialogs.input_answers.push_back(c.answer);
    w.viewPane().zoomAction->trigger();

    ASSERT_EQ(dialogs.input_boxes.size(), 1u);
    EXPECT_EQ(dialogs.input_boxes[0].caption, "Constant setup");
    EXPECT_EQ(dialogs.input_boxes[0].prompt, "Enter new Zoom factor:");
    EXPECT_EQ(dialogs.input_boxes[0].default_text, "10");
    EXPECT_EQ(w.viewPane().viewState().Zoom, c.zoom_after);
    if (c.message)
        EXPECT_EQ(dialogs.texts(), Names{*c.message});
    else
        EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws + (c.redraws ? 1 : 0));
}

// Zero and Negative parse as numbers but are refused, so the zoom stays 10 and the view still
// redraws, as it does after Cancel. Letters do not parse, and that is the one case with no redraw.
INSTANTIATE_TEST_SUITE_P(
    Answers, ZoomTest,
    ::testing::Values(ZoomCase{"Zero", QString("0"), 10,
                               "Invalid number was entered. Old value will be preserved.", true},
                      ZoomCase{"Negative", QString("-3"), 10,
                               "Invalid number was entered. Old value will be preserved.", true},
                      ZoomCase{"Quarter", QString("2.5"), 2.5L, std::nullopt, true},
                      ZoomCase{"Letters", QString("abc"), 10,
                               "'abc' is not a valid floating point value", false},
                      ZoomCase{"Cancel", std::nullopt, 10, std::nullopt, true}),
    [](const ::testing::TestParamInfo<ZoomCase>& case_info) {
        // gtest appends this to the test name, so each case name must be unique and made of
        // letters, digits or underscores.
        return std::string(case_info.param.name);
    });

TEST_F(WindowTest, ZoomIsHeldAsASixByteReal) {
    MainWindow& w = window();
    dialogs.input_answers.push_back(QString("0.3"));
    w.viewPane().zoomClicked();
    // 0.3 has no finite binary form, so rounding to the shorter real gives a value different from
    // the long double 0.3. The second check proves that the rounding took place; a value such as
    // 2.5 would not show it.
    EXPECT_EQ(w.viewPane().viewState().Zoom, roundToReal48(0.3L));
    EXPECT_NE(w.viewPane().viewState().Zoom, 0.3L);
}

TEST_F(WindowTest, DrawWidthReversesItsMarkAndRedraws) {
    MainWindow& w = window();
    ASSERT_TRUE(w.viewPane().drawWidthAction->isChecked());
    const int draws = w.viewPane().viewArea->drawRequests();
    w.viewPane().drawWidthAction->trigger();
    EXPECT_FALSE(w.viewPane().drawWidthAction->isChecked());
    EXPECT_FALSE(w.viewPane().viewState().DrawWidth);
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws + 1);
}

TEST_F(WindowTest, AutoOffShowsTheHintOnPlainPaintsButRedrawStillDraws) {
    MainWindow& w = window();
    addLevels(1);
    w.levelPage().growClicked();
    (void)renderView();  // the paint Grow asked for

    const int draws = w.viewPane().viewArea->drawRequests();
    w.viewPane().autoRedrawAction->trigger();  // off: no redraw
    EXPECT_FALSE(w.viewPane().viewState().AutoRedraw);
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws);

    // Segment 0 is the root stub, so the trunk is segment 1. The middle of its projected line is a
    // pixel that must be black when the tree is drawn and white when it is not.
    const TSegment& trunk = model.segments[1];
    const ScreenPoint a =
        ProjectPoint(trunk.StartPoint, w.viewPane().viewState(), w.viewPane().viewArea->viewSize());
    const ScreenPoint b =
        ProjectPoint(trunk.EndPoint, w.viewPane().viewState(), w.viewPane().viewArea->viewSize());
    const QPoint on_trunk((a.x + b.x) / 2, (a.y + b.y) / 2);

    // A paint nobody asked for: the white area and the hint, no tree.
    QImage plain = renderView();
    EXPECT_TRUE(isWhite(plain.pixel(on_trunk)));
    bool hint_ink = false;
    // Looks for ink anywhere in a box near the top left corner, so the check does not depend on
    // the exact glyphs of the hint.
    for (int y = 16; y < 32; ++y)
        for (int x = 16; x < 120; ++x)
            hint_ink = hint_ink || !isWhite(plain.pixel(x, y));
    EXPECT_TRUE(hint_ink);

    // Redraw and the scroll bars draw the tree anyway, once.
    w.viewPane().redrawAction->trigger();
    EXPECT_TRUE(isBlack(renderView().pixel(on_trunk)));
    // The first paint used up the request, so with auto redraw off the next one is plain again.
    EXPECT_TRUE(isWhite(renderView().pixel(on_trunk)));

    w.viewPane().autoRedrawAction->trigger();  // on again: redraws
    EXPECT_TRUE(w.viewPane().viewState().AutoRedraw);
    // The two requests are the Redraw command and switching auto redraw back on; switching it off
    // and the plain paints added none.
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws + 2);
    EXPECT_TRUE(isBlack(renderView().pixel(on_trunk)));
    EXPECT_TRUE(isBlack(renderView().pixel(on_trunk)));
}

TEST_F(WindowTest, EmptyTreeDrawsAWhiteArea) {
    MainWindow& w = window();
    // Asks for a drawing explicitly, so the white area comes from drawing a tree with no segments.
    w.viewPane().redrawClicked();
    const QImage image = renderView();
    for (const QPoint p : {QPoint(0, 0), QPoint(image.width() / 2, image.height() / 2),
                           QPoint(image.width() - 1, image.height() - 1)})
        EXPECT_TRUE(isWhite(image.pixel(p)));
}

TEST_F(WindowTest, DrawingErrorIsReportedOnceAfterThePaint) {
    MainWindow& w = window();
    addLevels(1);
    w.levelPage().growClicked();
    // 1E20 is a valid positive number, so the zoom box accepts it and the failure comes later,
    // when the grown tree is drawn at that scale.
    dialogs.input_answers.push_back(QString("1E20"));
    w.viewPane().zoomClicked();
    (void)renderView();
    EXPECT_TRUE(dialogs.messages.empty());  // not from inside the paint
    // The report waits in the event queue until the paint is over, so the events have to run
    // before it can be seen.
    QApplication::processEvents();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Message::kError);
    EXPECT_FALSE(dialogs.messages[0].text.empty());

    // Repaints of the same drawing (the box uncovering the view) stay quiet...
    (void)renderView();
    (void)renderView();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    // ...and the next command that draws reports again.
    w.viewPane().redrawClicked();
    (void)renderView();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

}  // namespace
}  // namespace vimble::ui::testing
