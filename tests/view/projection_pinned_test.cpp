// The projection's turn and tilt pinned: exact pixel ends of segments in
// every quadrant under two views that are neither straight nor level. The
// pixels were computed apart from the program, step by step from the
// projection rule (polar angle plus turn, ground axes pi/7 below the
// horizontal, heights times the cosine of the tilt); one is shown by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "view/wireframe.h"

namespace vimble {
namespace {

constexpr double kPi = std::numbers::pi;

struct Line {
    ScreenPoint from, to;
    friend bool operator<(const Line& a, const Line& b) {
        return std::tie(a.from.x, a.from.y, a.to.x, a.to.y) <
               std::tie(b.from.x, b.from.y, b.to.x, b.to.y);
    }
    friend bool operator==(const Line&, const Line&) = default;
};

struct LineCanvas : Canvas {
    std::vector<Line> lines;
    void fillWhite(int, int, int, int) override {}
    void drawLines(int, std::span<const ScreenLine> batch) override {
        for (const ScreenLine& l : batch)
            lines.push_back({l.from, l.to});
    }
    void drawText(int, int, std::string_view) override {}
};

SegmentList chain(const std::vector<TPoint3D>& points) {
    SegmentList list;
    TSegment stub;
    stub.Level = -1;
    list.append(stub);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        TSegment s;
        s.StartPoint = points[i];
        s.EndPoint = points[i + 1];
        s.Diameter = 0.1;
        list.append(s);
    }
    return list;
}

TEST(ProjectionPinned, TurnedAndTiltedSegmentsEndOnTheseExactPixels) {
    // A chain through all four quadrants, the negative Y axis and below the
    // ground.
    const std::vector<TPoint3D> points = {{1, 0, 0},  {0, 1, 2},   {-1, -2, 0.5},
                                          {0, -3, 1}, {2, -1, -1}, {-1.5, 0.5, 3}};
    const struct {
        const char* name;
        double turn, tilt;
        long double zoom;
        ViewSize size;
        std::vector<ScreenPoint> pixels;
    } views[] = {
        // (1, 0, 0): u = cos(pi/6) = 0.8660, v = sin(pi/6) = 0.5, no height;
        // x = 200 + 20 * 0.90097 * (0.5 - 0.8660) = 193.40 -> 193,
        // y = 150 + 20 * 0.43388 * (0.8660 + 0.5) = 161.85 -> 162.
        {"turn pi/6, tilt pi/3",
         kPi / 6,
         kPi / 3,
         20,
         {400, 300},
         {{193, 162}, {225, 133}, {157, 127}, {126, 130}, {162, 181}, {222, 104}}},
        // A negative turn, heights flipped by a tilt past pi/2, and a width
        // and height whose halves are not whole.
        {"turn -2, tilt 2.5",
         -2.0,
         2.5,
         7.5,
         {301, 201},
         {{147, 96}, {142, 114}, {172, 105}, {177, 102}, {153, 84}, {151, 126}}},
    };
    for (const auto& v : views) {
        ViewState view;
        view.CurZradians = v.turn;
        view.CurXYradians = v.tilt;
        view.Zoom = v.zoom;
        view.DrawWidth = false;
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(ProjectPoint(points[i], view, v.size), v.pixels[i])
                << v.name << ", point " << i;

        LineCanvas canvas;
        DrawTree(canvas, chain(points), view, v.size);
        std::vector<Line> expected;
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            expected.push_back({v.pixels[i], v.pixels[i + 1]});
        std::sort(expected.begin(), expected.end());
        std::sort(canvas.lines.begin(), canvas.lines.end());
        EXPECT_EQ(canvas.lines, expected) << v.name;
    }
}

}  // namespace
}  // namespace vimble
