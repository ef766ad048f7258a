// The view follows the hand: a drag with the left button turns and tilts the
// tree through the scroll bars' angles, the wheel zooms about the pointer,
// a middle drag moves the picture, and Fit frames the whole tree. On the
// specified paths the picture's offset stays 0.

#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tree/numeric.h"
#include "view/fit.h"
#include "view/wireframe.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

constexpr double kPi = std::numbers::pi;

class ViewMouseTest : public WindowTest {
  protected:
    // A grown tree that branches out, in a view larger than designed.
    void growTree() {
        MainWindow& w = window();
        addBranchingLevels(0);
        w.resize(760, 560);
        w.show();
        w.levelPage().growClicked();
        ASSERT_GT(model.segments.size(), 10u);
        QApplication::processEvents();
    }
    ViewArea& view() { return *window().viewPane().viewArea; }
    const ViewState& state() { return window().viewPane().viewState(); }

    void drag(Qt::MouseButton button, QPoint from, QPoint by) {
        QTest::mousePress(&view(), button, Qt::NoModifier, from);
        // In steps, as a hand moves.
        QTest::mouseMove(&view(), from + by / 2);
        QTest::mouseMove(&view(), from + by);
        QTest::mouseRelease(&view(), button, Qt::NoModifier, from + by);
    }
    void wheel(QPoint at, int eighths) {
        QWheelEvent event(QPointF(at), QPointF(view().mapToGlobal(at)), QPoint(),
                          QPoint(0, eighths), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(&view(), &event);
    }
    // Every end of every segment after the root stub, as drawn now.
    std::vector<ScreenPoint> projectedTree() {
        std::vector<ScreenPoint> out;
        for (std::size_t i = 1; i < model.segments.size(); ++i)
            for (const TPoint3D& p : {model.segments[i].StartPoint, model.segments[i].EndPoint})
                out.push_back(ProjectPoint(p, state(), view().viewSize()));
        return out;
    }
};

TEST_F(ViewMouseTest, DragTurnsAcrossAndTiltsUpAndDownAsTheBarsDo) {
    growTree();
    const int draws = view().drawRequests();
    // Half a degree a pixel: 60 pixels right is a turn of 30 degrees.
    drag(Qt::LeftButton, {100, 100}, {60, 0});
    EXPECT_NEAR(state().CurZradians, kPi / 6, 1e-12);
    EXPECT_EQ(state().CurXYradians, 0);
    // The bar shows the nearest of its steps; the angle is not rounded to it.
    EXPECT_EQ(window().viewPane().turnBar->value(), 2);
    EXPECT_GT(view().drawRequests(), draws);
    // Down tilts towards the top view, as the tilt bar moving down does.
    drag(Qt::LeftButton, {100, 100}, {0, 90});
    EXPECT_NEAR(state().CurXYradians, kPi / 4, 1e-12);
    EXPECT_EQ(window().viewPane().tiltBar->value(), 2);
    // Moving a bar afterwards sets its angle as it always did.
    window().viewPane().turnBar->setValue(-3);
    EXPECT_EQ(state().CurZradians, angleOfScrollPosition(-3));
    EXPECT_EQ(state().OffsetX, 0);
    EXPECT_EQ(state().OffsetY, 0);
}

TEST_F(ViewMouseTest, TheTurnGoesRoundAndTheTiltStopsAtTheBarsEnds) {
    growTree();
    // 400 pixels right: 200 degrees, which is -160 degrees.
    drag(Qt::LeftButton, {50, 50}, {400, 0});
    EXPECT_NEAR(state().CurZradians, -kPi * 160 / 180, 1e-12);
    drag(Qt::LeftButton, {50, 50}, {0, 500});
    EXPECT_EQ(state().CurXYradians, kPi);
    EXPECT_EQ(window().viewPane().tiltBar->value(), 10);
    drag(Qt::LeftButton, {50, 400}, {0, -900});
    EXPECT_EQ(state().CurXYradians, -kPi);
}

TEST_F(ViewMouseTest, TheWheelZoomsAboutThePointer) {
    growTree();
    const TPoint3D tip = model.segments[model.segments.size() - 1].EndPoint;
    const ScreenPoint before = ProjectPoint(tip, state(), view().viewSize());
    const QPoint at(before.x, before.y);
    wheel(at, 120);
    EXPECT_EQ(state().Zoom, roundToReal48(10 * 1.25L));
    const ScreenPoint after = ProjectPoint(tip, state(), view().viewSize());
    // The point under the pointer stays there, to the pixel.
    EXPECT_LE(std::abs(after.x - before.x), 1);
    EXPECT_LE(std::abs(after.y - before.y), 1);
    wheel(at, -120);
    EXPECT_NEAR(static_cast<double>(state().Zoom), 10, 1e-9);
    const ScreenPoint back = ProjectPoint(tip, state(), view().viewSize());
    EXPECT_LE(std::abs(back.x - before.x), 1);
    EXPECT_LE(std::abs(back.y - before.y), 1);
}

TEST_F(ViewMouseTest, ZoomingInStopsBeforeTheTreeLeavesSixteenBits) {
    growTree();
    for (int i = 0; i < 200; ++i)
        wheel({80, 80}, 120);
    EXPECT_GT(state().Zoom, 1000);
    EXPECT_TRUE(drawable(projectedBounds(model.segments, state()), state(), view().viewSize()));
    (void)renderView();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().at(0);
}

TEST_F(ViewMouseTest, AMiddleDragMovesThePicture) {
    growTree();
    const std::vector<ScreenPoint> before = projectedTree();
    drag(Qt::MiddleButton, {60, 60}, {25, -10});
    const std::vector<ScreenPoint> after = projectedTree();
    ASSERT_EQ(after.size(), before.size());
    // To the pixel, give or take the rounding of a point half-way between two.
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_LE(std::abs(after[i].x - (before[i].x + 25)), 1);
        EXPECT_LE(std::abs(after[i].y - (before[i].y - 10)), 1);
    }
}

TEST_F(ViewMouseTest, TheShadedPreviewMovesAndZoomsThePictureAsTheWireframeDoes) {
    growTree();
    window().viewPane().shadedPreviewAction->trigger();
    PreviewView& preview = *window().viewPane().preview;
    ASSERT_TRUE(preview.isVisible());
    const std::vector<ScreenPoint> before = projectedTree();
    emit preview.panned(QPoint(25, -10));
    const std::vector<ScreenPoint> after = projectedTree();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_LE(std::abs(after[i].x - (before[i].x + 25)), 1);
        EXPECT_LE(std::abs(after[i].y - (before[i].y - 10)), 1);
    }
    emit preview.wheeled(QPointF(80, 80), 120);
    EXPECT_EQ(state().Zoom, roundToReal48(10 * 1.25L));
}

TEST_F(ViewMouseTest, FitPutsEveryPointOfTheTreeInsideTheView) {
    growTree();
    const auto inside = [this] {
        const ViewSize size = view().viewSize();
        for (const ScreenPoint& p : projectedTree())
            if (p.x < 0 || p.y < 0 || p.x >= size.W || p.y >= size.H)
                return false;
        return true;
    };
    for (QAction* angle : {window().viewPane().perspectiveAction,
                           window().viewPane().sideViewAction, window().viewPane().topViewAction}) {
        angle->trigger();
        drag(Qt::LeftButton, {30, 30}, {37, 11});
        window().viewPane().fitAction->trigger();
        EXPECT_TRUE(inside()) << angle->text().toStdString();
        // Framed, not merely shrunk: the tree spans most of the view one way.
        int left = 1 << 20, right = -left, top = left, bottom = -left;
        for (const ScreenPoint& p : projectedTree()) {
            left = std::min<int>(left, p.x);
            right = std::max<int>(right, p.x);
            top = std::min<int>(top, p.y);
            bottom = std::max<int>(bottom, p.y);
        }
        const ViewSize size = view().viewSize();
        EXPECT_TRUE(right - left >= size.W - 20 || bottom - top >= size.H - 20)
            << angle->text().toStdString();
    }
    // A smaller view after the border is dragged: Fit again.
    window().windowLayout().headerDragged(0, 200);
    window().viewPane().fitAction->trigger();
    EXPECT_TRUE(inside());
}

TEST_F(ViewMouseTest, FitWithoutATreeSaysSo) {
    addLevels(1);
    window().viewPane().fitAction->trigger();
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"No tree grown. Try with grow button on properties page."});
    EXPECT_EQ(state().Zoom, 10);
}

TEST_F(ViewMouseTest, TheScrollBarsStretchWithTheView) {
    MainWindow& w = window();
    EXPECT_EQ(w.viewPane().turnBar->width(), 89);
    EXPECT_EQ(w.viewPane().tiltBar->height(), 97);
    w.resize(153 * 2 + 371, w.height() + 367);
    w.show();
    EXPECT_EQ(w.viewPane().turnBar->width(), 178);
    EXPECT_EQ(w.viewPane().tiltBar->height(), 194);
    // Still in the lower left corner, one above the other.
    EXPECT_EQ(w.viewPane().turnBar->geometry().bottom() + 1, w.windowLayout().header->y());
    EXPECT_EQ(w.viewPane().tiltBar->geometry().bottom() + 1, w.viewPane().turnBar->y());
    EXPECT_EQ(w.viewPane().tiltBar->x(), 0);
    EXPECT_EQ(w.viewPane().turnBar->x(), 9);
}

}  // namespace
}  // namespace vimble::ui::testing
