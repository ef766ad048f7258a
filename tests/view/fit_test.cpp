#include "view/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <string_view>
#include <vector>

#include "grow/growth.h"
#include "tree/error.h"
#include "tree/level_list.h"
#include "tree/numeric.h"
#include "tree/random.h"
#include "view/wireframe.h"

namespace vimble {
namespace {

constexpr double kPi = std::numbers::pi;

// A tree that branches out in every direction.
SegmentList grownTree() {
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(0.3L);
    for (int i = 1; i < 3; ++i)
        levels[i].StartAngleProfile.values.fill(140);
    SegmentList segments;
    Random rnd(99);
    GrowTree(levels, segments, rnd);
    return segments;
}

TSegment segment(TPoint3D from, TPoint3D to, double diameter) {
    return TSegment{.StartPoint = from, .EndPoint = to, .Diameter = diameter};
}

SegmentList withStub(std::vector<TSegment> drawn) {
    SegmentList list;
    list.append(segment({0, 0, -1000}, {0, 0, 1000}, 1e6));  // never drawn, never framed
    for (const TSegment& s : drawn)
        list.append(s);
    return list;
}

ViewState framed(ViewState view, const ViewFrame& frame) {
    view.Zoom = frame.zoom;
    view.OffsetX = frame.offset_x;
    view.OffsetY = frame.offset_y;
    return view;
}

TEST(Fit, EveryProjectedPointLandsInsideTheViewWithItsMargin) {
    const SegmentList tree = grownTree();
    ASSERT_GT(tree.size(), 50u);
    for (const double turn : {0.0, 1.0, -2.5})
        for (const double tilt : {0.0, -kPi / 4, kPi / 2, 2.0})
            for (const ViewSize size : {ViewSize{153, 367}, ViewSize{800, 300}, ViewSize{41, 40}}) {
                ViewState view;
                view.CurZradians = turn;
                view.CurXYradians = tilt;
                const std::optional<ViewFrame> frame = fitView(tree, view, size, 8);
                ASSERT_TRUE(frame);
                const ViewState fitted = framed(view, *frame);
                EXPECT_EQ(fitted.Zoom, roundToReal48(fitted.Zoom));
                int left = size.W, right = 0, top = size.H, bottom = 0;
                for (std::size_t i = 1; i < tree.size(); ++i)
                    for (const TPoint3D& p : {tree[i].StartPoint, tree[i].EndPoint}) {
                        const ScreenPoint s = ProjectPoint(p, fitted, size);
                        left = std::min<int>(left, s.x);
                        right = std::max<int>(right, s.x);
                        top = std::min<int>(top, s.y);
                        bottom = std::max<int>(bottom, s.y);
                    }
                EXPECT_GE(left, 8);
                EXPECT_GE(top, 8);
                EXPECT_LE(right, size.W - 8);
                EXPECT_LE(bottom, size.H - 8);
                // Centred, and filling the room one way or the other.
                EXPECT_LE(std::abs((left + right) - size.W), 2);
                EXPECT_LE(std::abs((top + bottom) - size.H), 2);
                EXPECT_TRUE(right - left >= size.W - 16 - 2 || bottom - top >= size.H - 16 - 2);
            }
}

TEST(Fit, EdgeCases) {
    const ViewState view;
    // Nothing to draw, or no room.
    EXPECT_FALSE(fitView(SegmentList{}, view, {100, 100}, 8));
    EXPECT_FALSE(fitView(withStub({}), view, {100, 100}, 8));
    EXPECT_FALSE(fitView(grownTree(), view, {16, 100}, 8));
    // A vertical line has no width on screen: its height decides.
    const SegmentList pole = withStub({segment({0, 0, 0}, {0, 0, 10}, 0)});
    const std::optional<ViewFrame> tall = fitView(pole, view, {100, 200}, 10);
    ASSERT_TRUE(tall);
    EXPECT_NEAR(static_cast<double>(tall->zoom), 18, 1e-9);
    // A point keeps the zoom and is centred.
    const SegmentList dot = withStub({segment({3, 4, 5}, {3, 4, 5}, 0)});
    const std::optional<ViewFrame> centred = fitView(dot, view, {100, 100}, 10);
    ASSERT_TRUE(centred);
    EXPECT_EQ(centred->zoom, view.Zoom);
    EXPECT_EQ(ProjectPoint({3, 4, 5}, framed(view, *centred), {100, 100}), (ScreenPoint{50, 50}));
    // Pens as thick as the segments stay within 16 bits.
    const SegmentList thick = withStub({segment({0, 0, 0}, {0, 0, 1e-6}, 1)});
    const std::optional<ViewFrame> capped = fitView(thick, view, {300, 300}, 10);
    ASSERT_TRUE(capped);
    const ViewState drawn = framed(view, *capped);
    EXPECT_NO_THROW(penWidth(thick[1], drawn));
    EXPECT_TRUE(drawable(projectedBounds(thick, drawn), drawn, {300, 300}));
}

TEST(ZoomAbout, ThePointUnderThePointerStays) {
    ViewState view;
    view.OffsetX = 7;
    view.OffsetY = -3;
    const ViewSize size{301, 200};
    const TPoint3D p{1.5, -2, 4};
    const ScreenPoint before = ProjectPoint(p, view, size);
    for (const long double factor : {1.25L, 0.8L, 3.0L}) {
        const ViewState zoomed = framed(view, zoomAbout(view, size, before.x, before.y, factor));
        EXPECT_EQ(zoomed.Zoom, roundToReal48(view.Zoom * factor));
        const ScreenPoint after = ProjectPoint(p, zoomed, size);
        EXPECT_LE(std::abs(after.x - before.x), 1);
        EXPECT_LE(std::abs(after.y - before.y), 1);
    }
    // A factor the zoom cannot take leaves the view as it was.
    const ViewFrame same = zoomAbout(view, size, 10, 10, 0);
    EXPECT_EQ(same.zoom, view.Zoom);
    EXPECT_EQ(same.offset_x, view.OffsetX);
}

TEST(Drawable, CoordinatesAndPensOfSixteenBits) {
    const SegmentList line = withStub({segment({0, 0, 0}, {0, 0, 100}, 2)});
    const ProjectedBounds bounds = projectedBounds(line, ViewState{});
    ViewState view;
    view.Zoom = 300;  // the top at 100 - 30000: inside
    EXPECT_TRUE(drawable(bounds, view, {200, 200}));
    view.Zoom = 400;  // 100 - 40000: beyond
    EXPECT_FALSE(drawable(bounds, view, {200, 200}));
    view.Zoom = 40000;
    view.DrawWidth = false;
    const SegmentList dot = withStub({segment({0, 0, 0}, {0, 0, 0}, 2)});
    EXPECT_TRUE(drawable(projectedBounds(dot, view), view, {200, 200}));
    view.DrawWidth = true;  // a pen 40000 wide
    EXPECT_FALSE(drawable(projectedBounds(dot, view), view, {200, 200}));
}

// A canvas that takes the drawing and keeps nothing.
struct NullCanvas : Canvas {
    void fillWhite(int, int, int, int) override {}
    void drawLines(int, std::span<const ScreenLine>) override {}
    void drawText(int, int, std::string_view) override {}
};

bool drawingFails(const SegmentList& segments, const ViewState& view, ViewSize size) {
    NullCanvas canvas;
    try {
        DrawTree(canvas, segments, view, size);
    } catch (const Error&) {
        return true;
    }
    return false;
}

TEST(Drawable, TheLimitIsWhereTheDrawingsRoundingPutsIt) {
    // A coordinate or a pen width is drawn rounded to the nearest pixel: 0.4
    // of a pixel beyond either end of 16 bits still rounds inside, 0.6 does
    // not. drawable() must say what the drawing then does.
    const ViewSize size{200, 200};
    enum class What { kX, kY, kPen };
    const struct {
        What what;
        double value;
        bool inside;
    } cases[] = {
        {What::kX, 32767.4, true},   {What::kX, 32767.6, false},  {What::kX, 32766.6, true},
        {What::kX, -32768.4, true},  {What::kX, -32768.6, false}, {What::kX, -32767.6, true},
        {What::kY, 32767.4, true},   {What::kY, 32767.6, false},  {What::kY, -32768.4, true},
        {What::kY, -32768.6, false}, {What::kPen, 32767.4, true}, {What::kPen, 32767.6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.what) << " at " << c.value);
        ViewState view;  // a zoom of 10
        double diameter = 0;
        // A dot at the model's origin, which lands at W / 2 + OffsetX.
        if (c.what == What::kX)
            view.OffsetX = c.value - size.W / 2.0;
        else if (c.what == What::kY)
            view.OffsetY = c.value - size.H / 2.0;
        else
            diameter = 2 * c.value / static_cast<double>(view.Zoom);
        const SegmentList dot = withStub({segment({0, 0, 0}, {0, 0, 0}, diameter)});
        EXPECT_EQ(drawable(projectedBounds(dot, view), view, size), c.inside);
        EXPECT_EQ(drawingFails(dot, view, size), !c.inside);
        // The end of a segment counts as its start does: a stick that ends
        // where the dot is, starting a unit towards the middle of the view.
        const double inwards = c.value > 0 ? 1 : -1;
        const SegmentList stick = withStub({segment({0, 0, inwards}, {0, 0, 0}, diameter)});
        EXPECT_EQ(drawable(projectedBounds(stick, view), view, size), c.inside);
        EXPECT_EQ(drawingFails(stick, view, size), !c.inside);
    }
}

TEST(Fit, AFittedThickTreeIsDrawable) {
    // Segments so thick that their pens, not the room, set the zoom.
    for (const double diameter : {1.0, 7.5, 1e3}) {
        SCOPED_TRACE(diameter);
        const SegmentList thick = withStub({segment({0, 0, 0}, {1e-7, 0, 1e-6}, diameter)});
        ViewState view;
        const std::optional<ViewFrame> frame = fitView(thick, view, {300, 300}, 10);
        ASSERT_TRUE(frame);
        const ViewState fitted = framed(view, *frame);
        EXPECT_LE(penWidth(thick[1], fitted), std::numeric_limits<int16_t>::max() - 1);
        EXPECT_GE(penWidth(thick[1], fitted), std::numeric_limits<int16_t>::max() - 2);
        EXPECT_TRUE(drawable(projectedBounds(thick, fitted), fitted, {300, 300}));
        EXPECT_FALSE(drawingFails(thick, fitted, {300, 300}));
    }
}

TEST(Offset, ZeroLeavesTheProjectionAsItWasAndOtherwiseShiftsIt) {
    ViewState view;
    const ViewSize size{300, 200};
    EXPECT_EQ(ProjectPoint({0, 0, 1}, view, size), (ScreenPoint{150, 90}));
    view.OffsetX = 12;
    view.OffsetY = -5;
    EXPECT_EQ(ProjectPoint({0, 0, 1}, view, size), (ScreenPoint{162, 85}));
    const PlanePoint unit = projectUnit({0, 0, 1}, view);
    EXPECT_EQ(unit.x, 0);
    EXPECT_EQ(unit.y, -1);
}

}  // namespace
}  // namespace vimble
