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

constexpr double kPi = std::numbers::pi;
using Names = std::vector<std::string>;

TEST_F(WindowTest, SideViewTwiceRoundsFirstThenKeepsTheExactTilt) {
    TMain& w = window();
    int draws = w.ViewArea1->drawRequests();
    w.Side1->trigger();
    EXPECT_EQ(w.ScrollBar2->value(), -2);
    EXPECT_EQ(w.ScrollBar1->value(), 0);
    EXPECT_DOUBLE_EQ(w.viewState().CurXYradians, -kPi / 5);
    EXPECT_EQ(w.ViewArea1->drawRequests(), draws + 1);

    draws = w.ViewArea1->drawRequests();
    w.Side1->trigger();
    EXPECT_EQ(w.ScrollBar2->value(), -2);
    EXPECT_DOUBLE_EQ(w.viewState().CurXYradians, -kPi / 4);
    EXPECT_EQ(w.ViewArea1->drawRequests(), draws);  // no bar moved, no redraw
}

TEST_F(WindowTest, TopViewFromAnyPositionEndsFlatAndUnturned) {
    TMain& w = window();
    w.ScrollBar1->setValue(7);
    w.ScrollBar2->setValue(-3);
    w.Top1->trigger();
    EXPECT_EQ(w.ScrollBar1->value(), 0);
    EXPECT_EQ(w.ScrollBar2->value(), 5);
    EXPECT_DOUBLE_EQ(w.viewState().CurXYradians, kPi / 2);
    EXPECT_DOUBLE_EQ(w.viewState().CurZradians, 0);
}

TEST_F(WindowTest, ScrollBarsSetTheAnglesByTenthsOfPiAndRedraw) {
    TMain& w = window();
    const int draws = w.ViewArea1->drawRequests();
    w.ScrollBar1->setValue(3);
    EXPECT_DOUBLE_EQ(w.viewState().CurZradians, 3 * kPi / 10);
    w.ScrollBar2->setValue(-10);
    EXPECT_DOUBLE_EQ(w.viewState().CurXYradians, -kPi);
    EXPECT_EQ(w.ViewArea1->drawRequests(), draws + 2);
    // Beyond the range the bar clamps; an unchanged position does nothing.
    w.ScrollBar2->setValue(-30);
    EXPECT_EQ(w.ViewArea1->drawRequests(), draws + 2);
}

TEST_F(WindowTest, SetThenUserViewReturnsToTheStoredView) {
    TMain& w = window();
    w.ScrollBar1->setValue(4);
    w.ScrollBar2->setValue(-1);
    const int draws_before_set = w.ViewArea1->drawRequests();
    w.set1->trigger();
    EXPECT_EQ(w.ViewArea1->drawRequests(), draws_before_set);
    w.ScrollBar1->setValue(-6);
    w.ScrollBar2->setValue(8);

    const int draws = w.ViewArea1->drawRequests();
    w.Userview1->trigger();
    EXPECT_EQ(w.ScrollBar1->value(), 4);
    EXPECT_EQ(w.ScrollBar2->value(), -1);
    EXPECT_DOUBLE_EQ(w.viewState().CurZradians, 4 * kPi / 10);
    EXPECT_DOUBLE_EQ(w.viewState().CurXYradians, -kPi / 10);
    EXPECT_GT(w.ViewArea1->drawRequests(), draws);
}

TEST_F(WindowTest, PerspectiveReturnsToTheStartView) {
    TMain& w = window();
    w.ScrollBar1->setValue(2);
    w.ScrollBar2->setValue(2);
    w.Perspective1->trigger();
    EXPECT_EQ(w.ScrollBar1->value(), 0);
    EXPECT_EQ(w.ScrollBar2->value(), 0);
    EXPECT_DOUBLE_EQ(w.viewState().CurZradians, 0);
    EXPECT_DOUBLE_EQ(w.viewState().CurXYradians, 0);
}

TEST_F(WindowTest, BlankItemsDoNothing) {
    TMain& w = window();
    const int draws = w.ViewArea1->drawRequests();
    const ViewState before = w.viewState();
    w.N2->trigger();
    EXPECT_EQ(w.ViewArea1->drawRequests(), draws);
    EXPECT_EQ(w.viewState().Zoom, before.Zoom);
    EXPECT_EQ(w.viewState().CurXYradians, before.CurXYradians);
}

struct ZoomCase {
    const char* name;
    std::optional<QString> answer;  // nothing: Cancel
    long double zoom_after;
    std::optional<std::string> message;
    bool redraws;
};

class ZoomTest : public WindowTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomTest, AnswerDecidesZoomMessageAndRedraw) {
    const ZoomCase& c = GetParam();
    TMain& w = window();
    const int draws = w.ViewArea1->drawRequests();
    dialogs.input_answers.push_back(c.answer);
    w.Zoom1->trigger();

    ASSERT_EQ(dialogs.input_boxes.size(), 1u);
    EXPECT_EQ(dialogs.input_boxes[0].caption, "Constant setup");
    EXPECT_EQ(dialogs.input_boxes[0].prompt, "Enter new Zoom factor:");
    EXPECT_EQ(dialogs.input_boxes[0].default_text, "10");
    EXPECT_EQ(w.viewState().Zoom, c.zoom_after);
    if (c.message)
        EXPECT_EQ(dialogs.texts(), Names{*c.message});
    else
        EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w.ViewArea1->drawRequests(), draws + (c.redraws ? 1 : 0));
}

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
        return std::string(case_info.param.name);
    });

TEST_F(WindowTest, ZoomIsHeldAsASixByteReal) {
    TMain& w = window();
    dialogs.input_answers.push_back(QString("0.3"));
    w.Zoom1Click();
    EXPECT_EQ(w.viewState().Zoom, roundToReal48(0.3L));
    EXPECT_NE(w.viewState().Zoom, 0.3L);
}

TEST_F(WindowTest, DrawWidthReversesItsMarkAndRedraws) {
    TMain& w = window();
    ASSERT_TRUE(w.Width1->isChecked());
    const int draws = w.ViewArea1->drawRequests();
    w.Width1->trigger();
    EXPECT_FALSE(w.Width1->isChecked());
    EXPECT_FALSE(w.viewState().DrawWidth);
    EXPECT_EQ(w.ViewArea1->drawRequests(), draws + 1);
}

TEST_F(WindowTest, AutoOffShowsTheHintOnPlainPaintsButRedrawStillDraws) {
    TMain& w = window();
    addLevels(1);
    w.BitBtn10Click();
    (void)renderView();  // the paint Grow asked for

    const int draws = w.ViewArea1->drawRequests();
    w.Autoredraw1->trigger();  // off: no redraw
    EXPECT_FALSE(w.viewState().AutoRedraw);
    EXPECT_EQ(w.ViewArea1->drawRequests(), draws);

    const TSegment& trunk = model.segments[1];
    const ScreenPoint a = ProjectPoint(trunk.StartPoint, w.viewState(), w.ViewArea1->viewSize());
    const ScreenPoint b = ProjectPoint(trunk.EndPoint, w.viewState(), w.ViewArea1->viewSize());
    const QPoint on_trunk((a.x + b.x) / 2, (a.y + b.y) / 2);

    // A paint nobody asked for: the white area and the hint, no tree.
    QImage plain = renderView();
    EXPECT_TRUE(isWhite(plain.pixel(on_trunk)));
    bool hint_ink = false;
    for (int y = 16; y < 32; ++y)
        for (int x = 16; x < 120; ++x)
            hint_ink = hint_ink || !isWhite(plain.pixel(x, y));
    EXPECT_TRUE(hint_ink);

    // Redraw and the scroll bars draw the tree anyway, once.
    w.Redraw1->trigger();
    EXPECT_TRUE(isBlack(renderView().pixel(on_trunk)));
    EXPECT_TRUE(isWhite(renderView().pixel(on_trunk)));

    w.Autoredraw1->trigger();  // on again: redraws
    EXPECT_TRUE(w.viewState().AutoRedraw);
    EXPECT_EQ(w.ViewArea1->drawRequests(), draws + 2);
    EXPECT_TRUE(isBlack(renderView().pixel(on_trunk)));
    EXPECT_TRUE(isBlack(renderView().pixel(on_trunk)));
}

TEST_F(WindowTest, EmptyTreeDrawsAWhiteArea) {
    TMain& w = window();
    w.Redraw1Click();
    const QImage image = renderView();
    for (const QPoint p : {QPoint(0, 0), QPoint(image.width() / 2, image.height() / 2),
                           QPoint(image.width() - 1, image.height() - 1)})
        EXPECT_TRUE(isWhite(image.pixel(p)));
}

TEST_F(WindowTest, DrawingErrorIsReportedOnceAfterThePaint) {
    TMain& w = window();
    addLevels(1);
    w.BitBtn10Click();
    dialogs.input_answers.push_back(QString("1E20"));
    w.Zoom1Click();
    (void)renderView();
    EXPECT_TRUE(dialogs.messages.empty());  // not from inside the paint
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
    w.Redraw1Click();
    (void)renderView();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

}  // namespace
}  // namespace vimble::ui::testing
