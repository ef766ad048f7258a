#include "view/wireframe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "grow/growth.h"
#include "tree/error.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {
namespace {

constexpr double kPi = std::numbers::pi;

// What a canvas was asked to do, in order.
struct RecordingCanvas : Canvas {
    struct Fill {
        int x0, y0, x1, y1;
        friend bool operator==(const Fill&, const Fill&) = default;
    };
    struct Line {
        int width;
        ScreenPoint from, to;
        friend auto operator<=>(const Line& a, const Line& b) {
            return std::tie(a.width, a.from.x, a.from.y, a.to.x, a.to.y) <=>
                   std::tie(b.width, b.from.x, b.from.y, b.to.x, b.to.y);
        }
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Text {
        int x, y;
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };

    void fillWhite(int x0, int y0, int x1, int y1) override {
        fills.push_back({x0, y0, x1, y1});
        // A fill after lines would wipe them out.
        fill_after_lines = fill_after_lines || !lines.empty();
    }
    void drawLines(int pen_width, std::span<const ScreenLine> batch) override {
        EXPECT_FALSE(batch.empty());
        for (const ScreenLine& l : batch)
            lines.push_back({pen_width, l.from, l.to});
    }
    void drawText(int x, int y, std::string_view text) override {
        texts.push_back({x, y, std::string(text)});
    }

    // The picture does not depend on the order of black lines on white, so
    // drawings are compared as sets of lines.
    std::vector<Line> sortedLines() const {
        std::vector<Line> sorted = lines;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    std::vector<Fill> fills;
    std::vector<Line> lines;
    std::vector<Text> texts;
    bool fill_after_lines = false;
};

ViewState viewAt(double turn, double tilt, long double zoom = 10) {
    ViewState v;
    v.CurZradians = turn;
    v.CurXYradians = tilt;
    v.Zoom = zoom;
    return v;
}

TSegment segment(TPoint3D from, TPoint3D to, double diameter) {
    TSegment s;
    s.StartPoint = from;
    s.EndPoint = to;
    s.Diameter = diameter;
    s.Level = 0;
    return s;
}

SegmentList listOf(const std::vector<TSegment>& branch_segments) {
    SegmentList list;
    TSegment stub;
    stub.Level = -1;
    stub.StartPoint = {0, 0, -1};
    stub.Diameter = 1;
    list.append(stub);
    for (const TSegment& s : branch_segments)
        list.append(s);
    return list;
}

// The lines one DrawSegment per segment after the stub gives, in list order.
std::vector<RecordingCanvas::Line> lineByLine(const SegmentList& list, const ViewState& view,
                                              ViewSize size) {
    RecordingCanvas canvas;
    for (std::size_t i = 1; i < list.size(); ++i)
        DrawSegment(canvas, list[i], view, size);
    return canvas.lines;
}

std::vector<RecordingCanvas::Line> distinct(std::vector<RecordingCanvas::Line> lines) {
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

std::string errorOf(auto&& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST(ProjectPoint, AxesOfTheDefaultView) {
    const ViewSize size{300, 200};
    const struct {
        TPoint3D p;
        ScreenPoint expected;
    } cases[] = {
        {{0, 0, 1}, {150, 90}},
        {{1, 0, 0}, {141, 104}},
        {{0, 1, 0}, {159, 104}},
        {{0, 0, 0}, {150, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectPoint(c.p, viewAt(0, 0), size), c.expected)
            << c.p.X << " " << c.p.Y << " " << c.p.Z;
}

TEST(ProjectPoint, VerticalAxisIgnoresTheTurn) {
    // W/2 is an exact half: 150.5 rounds to 150 and 151.5 to 152. The height
    // is 10 * 3 * cos(0.5) = 26.33, so y = 100 - 26.33 rounds to 74.
    for (double turn : {0.0, 1.0, -2.5, kPi, 10.0}) {
        EXPECT_EQ(ProjectPoint({0, 0, 3}, viewAt(turn, 0.5), {301, 200}), (ScreenPoint{150, 74}))
            << turn;
        EXPECT_EQ(ProjectPoint({0, 0, 3}, viewAt(turn, 0.5), {303, 200}), (ScreenPoint{152, 74}))
            << turn;
    }
}

TEST(ProjectPoint, TiltOnlyScalesHeights) {
    // At a tilt of pi/2 heights vanish; at pi they point down.
    EXPECT_EQ(ProjectPoint({0, 0, 5}, viewAt(0, kPi / 2), {300, 200}), (ScreenPoint{150, 100}));
    EXPECT_EQ(ProjectPoint({0, 0, 1}, viewAt(0, kPi), {300, 200}), (ScreenPoint{150, 110}));
    EXPECT_EQ(ProjectPoint({1, 0, 7}, viewAt(0, kPi / 2), {300, 200}),
              ProjectPoint({1, 0, 0}, viewAt(0, 0), {300, 200}));
}

TEST(ProjectPoint, NegativeYOnTheYAxisIsHalfATurnAway) {
    // x = 0, y < 0 has the polar angle 3pi/2: (0, -2) lies where (0, 2) lies
    // after a turn of pi, left of and above the centre.
    const ViewSize size{300, 200};
    const ScreenPoint p = ProjectPoint({0, -2, 0}, viewAt(0, 0), size);
    EXPECT_EQ(p, (ScreenPoint{132, 91}));
    EXPECT_EQ(p, ProjectPoint({0, 2, 0}, viewAt(kPi, 0), size));
    EXPECT_EQ(ProjectPoint({-1, 0, 0}, viewAt(0, 0), size), (ScreenPoint{159, 96}));
}

TEST(ProjectPoint, OutOfRangeIsReported) {
    const ViewSize size{300, 200};
    const struct {
        TPoint3D p;
        long double zoom;
        const char* message;
    } cases[] = {
        {{0, 0, 4000}, 10, kRangeCheckError},        // y far above 16 bits
        {{0, 0, -3267}, 10, kRangeCheckError},       // y = 100 + 32670
        {{0, 0, 1e9}, 10, kInvalidFloatingPoint},    // beyond 32 bits
        {{0, 0, 1}, 1e300L, kInvalidFloatingPoint},  // an enormous zoom
        {{std::nan(""), 0, 0}, 10, kInvalidFloatingPoint},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { ProjectPoint(c.p, viewAt(0, 0, c.zoom), size); }), c.message)
            << c.p.Z;
    // The last value that fits: 100 - 10 * -3266.7 = 32767.
    EXPECT_EQ(ProjectPoint({0, 0, -3266.7}, viewAt(0, 0), size).y, 32767);
}

TEST(PenWidth, RoundsHalfToEvenAndNeverBelowOne) {
    const struct {
        long double zoom;
        double diameter;
        bool draw_width;
        int expected;
    } cases[] = {
        {10, 0.5, true, 2},                          // 2.5 -> 2
        {4, 1.75, true, 4},                          // 3.5 -> 4
        {10, 0.3125, true, 2},                       // 1.5625
        {10, 0.08, true, 1},                         // 0.4 -> 0 -> 1
        {10, 0, true, 1},      {10, 0.5, false, 1},  // DrawWidth off
        {10, 100, false, 1},   {10, 6553.4, true, 32767},
    };
    for (const auto& c : cases) {
        ViewState view = viewAt(0, 0, c.zoom);
        view.DrawWidth = c.draw_width;
        EXPECT_EQ(penWidth(segment({}, {}, c.diameter), view), c.expected)
            << c.zoom << " * " << c.diameter;
    }
    EXPECT_EQ(errorOf([] { penWidth(segment({}, {}, 6553.6), viewAt(0, 0)); }), kRangeCheckError);
}

TEST(DrawTree, NothingButTheFillWithoutBranches) {
    const SegmentList empty;
    const SegmentList stub_only = listOf({});
    for (const SegmentList* list : {&empty, &stub_only}) {
        RecordingCanvas canvas;
        DrawTree(canvas, *list, viewAt(0, 0), {320, 240});
        EXPECT_THAT(canvas.fills, testing::ElementsAre(RecordingCanvas::Fill{0, 0, 320, 240}));
        EXPECT_TRUE(canvas.lines.empty());
        EXPECT_TRUE(canvas.texts.empty());
    }
}

TEST(DrawTree, DrawsEverySegmentAfterTheStubAsDrawSegmentDoes) {
    // A grown tree, and a hand-made list with widths beyond the common ones,
    // a jump between branches and more lines than one batch holds.
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(0.3L);
    SegmentList grown_list;
    Random rnd(7);
    GrowTree(levels, grown_list, rnd);
    const SegmentList& grown = grown_list;

    std::vector<TSegment> made;
    for (int i = 0; i < 3000; ++i) {
        const double t = i * 0.01;
        const TPoint3D from = i % 7 == 0 ? TPoint3D{-t, 1, 0} : TPoint3D{t, 0, t};
        made.push_back(segment(from, {t + 0.01, 0, t + 0.01}, (i % 40) * 0.1));
    }
    const SegmentList hand_made = listOf(made);

    const ViewSize size{1000, 700};
    for (const SegmentList* list : {&grown, &hand_made}) {
        for (const ViewState& view : {viewAt(0, 0), viewAt(0.7, -0.4, 12.5)}) {
            RecordingCanvas canvas;
            DrawTree(canvas, *list, view, size);
            EXPECT_THAT(canvas.fills, testing::ElementsAre(RecordingCanvas::Fill{0, 0, 1000, 700}));
            EXPECT_FALSE(canvas.fill_after_lines);
            // A line that repeats another adds no pixel and may be left
            // out; every different line is drawn.
            EXPECT_EQ(distinct(canvas.lines), distinct(lineByLine(*list, view, size)));
        }
    }
    EXPECT_GT(grown.size(), 10u);
}

TEST(DrawTree, DrawSegmentUsesTheProjectedEnds) {
    RecordingCanvas canvas;
    DrawSegment(canvas, segment({0, 0, 1}, {1, 0, 0}, 0.5), viewAt(0, 0), {300, 200});
    EXPECT_THAT(canvas.lines,
                testing::ElementsAre(RecordingCanvas::Line{2, {150, 90}, {141, 104}}));
}

TEST(DrawTree, AnErrorKeepsTheLinesBeforeItAndAbandonsTheRest) {
    const TSegment good1 = segment({0, 0, 0}, {0, 0, 1}, 0.5);
    const TSegment good2 = segment({0, 0, 1}, {1, 0, 1}, 0.1);
    const TSegment good3 = segment({1, 0, 1}, {1, 1, 1}, 0.1);
    const struct {
        TSegment bad;
        const char* message;
    } cases[] = {
        {segment({1, 0, 1}, {1, 0, 5000}, 0.1), kRangeCheckError},  // far end
        {segment({0, 0, 9000}, {1, 0, 1}, 0.1), kRangeCheckError},  // far start
        {segment({1, 0, 1}, {2, 0, 1}, 1e4), kRangeCheckError},     // pen width
        {segment({1, 0, 1}, {1e12, 0, 1}, 0.1), kInvalidFloatingPoint},
    };
    const ViewSize size{300, 200};
    for (const auto& c : cases) {
        const SegmentList list = listOf({good1, good2, c.bad, good3});
        RecordingCanvas canvas;
        EXPECT_EQ(errorOf([&] { DrawTree(canvas, list, viewAt(0, 0), size); }), c.message);
        std::vector<RecordingCanvas::Line> before =
            lineByLine(listOf({good1, good2}), viewAt(0, 0), size);
        std::sort(before.begin(), before.end());
        EXPECT_EQ(canvas.sortedLines(), before);
    }
}

// DrawTree works its pixels out in doubles, DrawSegment through the polar
// angle in long double: both must give every pixel, every pen width and
// every error alike. A sweep of views (turns, tilts, zooms, offsets, odd and
// even sizes, widths on and off) over a grown tree, drawn both ways.
TEST(DrawTree, LandsWhereDrawSegmentDoesInEveryView) {
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(0.3L);
    SegmentList tree;
    Random rnd(11);
    GrowTree(levels, tree, rnd);
    ASSERT_GT(tree.size(), 100u);

    std::mt19937_64 pick(2024);
    const auto uniform = [&pick](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(pick);
    };
    const double turns[] = {0, kPi / 2, kPi, -kPi / 4, 2 * kPi, 1e3, -123456.789};
    const double tilts[] = {0, kPi / 2, kPi, -0.3, 2.5};
    const long double zooms[] = {1, 7.5, 10, 33.3L, 70, 250.125L, 0.01L};
    const ViewSize sizes[] = {{1000, 700}, {301, 201}, {640, 479}};
    for (int i = 0; i < 400; ++i) {
        ViewState view;
        view.CurZradians = i % 3 == 0 ? turns[i % std::size(turns)] : uniform(-10, 10);
        view.CurXYradians = i % 5 == 0 ? tilts[i % std::size(tilts)] : uniform(-4, 4);
        view.Zoom = i % 2 == 0 ? zooms[i % std::size(zooms)] : uniform(0.5, 400);
        view.OffsetX = i % 4 == 0 ? 0 : uniform(-300, 300);
        view.OffsetY = i % 4 == 0 ? 0 : uniform(-300, 300);
        view.DrawWidth = i % 2 == 1;
        const ViewSize size = sizes[i % std::size(sizes)];

        RecordingCanvas canvas;
        const std::string error = errorOf([&] { DrawTree(canvas, tree, view, size); });
        std::vector<RecordingCanvas::Line> expected;
        const std::string expected_error =
            errorOf([&] { expected = lineByLine(tree, view, size); });
        ASSERT_EQ(error, expected_error) << "view " << i;
        if (error.empty()) {
            ASSERT_EQ(distinct(canvas.lines), distinct(expected)) << "view " << i;
        }
    }
}

// The points where doubles and long doubles part: ends that land exactly on
// a half pixel or within a hair of one, along every direction of the ground
// and up the axis, pens exactly and nearly half a pixel over, points near
// the axis whose squares underflow, turns so large that the polar angle
// loses its digits, and points that do not fit.
TEST(DrawTree, EndsOnAndNearHalfPixelsLandWhereDrawSegmentPutsThem) {
    std::mt19937_64 pick(7);
    const auto uniform = [&pick](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(pick);
    };
    const double hairs[] = {0, 1e-9, -1e-9, 1e-12, -1e-12, 1e-14, -1e-14, 1e-16, -1e-16};
    for (int v = 0; v < 60; ++v) {
        const ViewSize size{static_cast<int16_t>(301 + 2 * v), static_cast<int16_t>(201 + v)};
        ViewState view = viewAt(uniform(-7, 7), v % 6 == 0 ? 0 : uniform(-3, 3),
                                static_cast<long double>(uniform(0.5, 120)));
        if (v % 7 == 3)
            view.Zoom = -view.Zoom;  // no command sets it, but the rule still holds
        view.OffsetX = v % 3 == 0 ? 0 : uniform(-50, 50);
        view.OffsetY = v % 3 == 0 ? 0 : uniform(-50, 50);
        view.DrawWidth = v % 2 == 0;
        const double zoom = static_cast<double>(view.Zoom);
        const double cb = std::cos(kPi / 7);
        const double sb = std::sin(kPi / 7);
        const double ox = size.W / 2.0 + view.OffsetX;
        const double oy = size.H / 2.0 + view.OffsetY;
        std::vector<TSegment> made;
        const TPoint3D axis{0, 0, 0};
        for (int k = -40; k <= 40; ++k) {
            for (const double hair : hairs) {
                // Across: a ground point whose x lands at k + 1/2 + hair.
                const double dir = uniform(0, 2 * kPi);
                const double a = dir + view.CurZradians;
                const double across = zoom * cb * (std::sin(a) - std::cos(a));
                const double t = (std::round(ox) + k + 0.5 + hair - ox) / across;
                const TPoint3D ground{t * std::cos(dir), t * std::sin(dir), 0};
                // Down: ground point whose y lands at k + 1/2 + hair.
                const double down = zoom * sb * (std::cos(a) + std::sin(a));
                const double d = (std::round(oy) + k + 0.5 + hair - oy) / down;
                const TPoint3D low{d * std::cos(dir), d * std::sin(dir), 0};
                // Up the axis: y lands at k + 1/2 + hair.
                const double height = std::cos(view.CurXYradians) * zoom;
                const TPoint3D up{0, 0, (oy - (std::round(oy) + k + 0.5 + hair)) / height};
                // A pen of k + 1/2 + hair pixels.
                const double diameter = 2 * (std::abs(k) + 0.5 + hair) / zoom;
                made.push_back(segment(axis, ground, diameter));
                made.push_back(segment(low, up, diameter));
            }
        }
        made.push_back(segment({1e-200, -1e-170, 0}, {4e-320, 0, 1e-310}, 1e-300));
        const SegmentList list = listOf(made);
        RecordingCanvas canvas;
        const std::string error = errorOf([&] { DrawTree(canvas, list, view, size); });
        std::vector<RecordingCanvas::Line> expected;
        const std::string expected_error =
            errorOf([&] { expected = lineByLine(list, view, size); });
        ASSERT_EQ(error, expected_error) << "view " << v;
        if (error.empty()) {
            ASSERT_EQ(distinct(canvas.lines), distinct(expected)) << "view " << v;
        }
    }

    // Views and points past what doubles can carry: each drawn both ways.
    const struct {
        double turn;
        long double zoom;
        TPoint3D far;
    } extremes[] = {
        {1e17, 10, {3, 4, 5}},           // the turn's own rounding is whole radians
        {1e6, 10, {3, 4, 5}},            // a turn held to a few digits less
        {0.5, 1e-30L, {1e30, 2e30, 0}},  // tiny zoom, enormous tree
        {0.5, -10, {3, 4, 5}},           // a zoom below 0, which no command sets
        {0.5, 1e3000L, {3, 4, 5}},       // a zoom beyond doubles
        {0.5, 10, {1e200, 0, 0}},        // beyond 32 bits
        {0.5, 10, {0, 3e3, 0}},          // beyond 16 bits
        {0.5, 10, {std::nan(""), 0, 0}},
        {0.5, 10, {0, 0, HUGE_VAL}},
    };
    for (const auto& e : extremes) {
        const SegmentList list = listOf({segment({1, 1, 1}, e.far, 0.2)});
        const ViewState view = viewAt(e.turn, 0.3, e.zoom);
        RecordingCanvas canvas;
        const std::string error = errorOf([&] { DrawTree(canvas, list, view, {300, 200}); });
        std::vector<RecordingCanvas::Line> expected;
        const std::string expected_error = errorOf([&] {
            expected = lineByLine(list, view, {300, 200});
        });
        EXPECT_EQ(error, expected_error) << e.turn << " " << e.far.X;
        if (error.empty()) {
            EXPECT_EQ(canvas.lines, expected) << e.turn << " " << e.far.X;
        }
    }
}

TEST(PaintView, HintInsteadOfTheTreeWithoutAutoRedraw) {
    const SegmentList list = listOf({segment({0, 0, 0}, {0, 0, 1}, 0.5)});
    ViewState view = viewAt(0, 0);
    view.AutoRedraw = false;
    RecordingCanvas canvas;
    paintView(canvas, list, view, {300, 200});
    EXPECT_THAT(canvas.fills, testing::ElementsAre(RecordingCanvas::Fill{0, 0, 300, 200}));
    EXPECT_TRUE(canvas.lines.empty());
    EXPECT_THAT(canvas.texts, testing::ElementsAre(
                                  RecordingCanvas::Text{16, 16, "Pop up the menu to redraw..."}));

    view.AutoRedraw = true;
    RecordingCanvas redrawn;
    paintView(redrawn, list, view, {300, 200});
    EXPECT_EQ(redrawn.fills.size(), 1u);
    EXPECT_EQ(redrawn.lines, lineByLine(list, view, {300, 200}));
    EXPECT_TRUE(redrawn.texts.empty());
}

}  // namespace
}  // namespace vimble
