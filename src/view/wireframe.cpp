#include "view/wireframe.h"

#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "grow/geometry.h"
#include "tree/error.h"
#include "tree/numeric.h"

namespace vimble {

namespace {

// The fixed direction of the two ground axes on screen: each points pi/7
// below the horizontal, one to the left and one to the right.
const long double kAxisCos = std::cos(std::numbers::pi_v<long double> / 7);
const long double kAxisSin = std::sin(std::numbers::pi_v<long double> / 7);

// A screen coordinate or a pen width: a 16-bit value. Beyond 32 bits the
// rounding itself fails ("Invalid floating point operation"), as it does for
// a NaN; between 16 and 32 bits the value does not fit ("Range check error").
int16_t roundToScreen(long double x) {
    const long double r = roundHalfEven(x);
    constexpr long double kLow = std::numeric_limits<int32_t>::min();
    constexpr long double kHigh = std::numeric_limits<int32_t>::max();
    if (!(r >= kLow && r <= kHigh))  // also NaN
        throw Error(kInvalidFloatingPoint);
    return narrow<int16_t>(static_cast<int64_t>(r));
}

// Everything of the projection that does not depend on the point, worked out
// once. ProjectPoint and DrawSegment go through it; DrawTree's projection
// below lands on the same pixels and leaves the points it cannot be sure of
// to it.
class Projection {
  public:
    explicit Projection(const ViewState& view)
        : turn_(view.CurZradians), height_scale_(std::cos(view.CurXYradians)) {}
    Projection(const ViewState& view, ViewSize size)
        : turn_(view.CurZradians),
          height_scale_(std::cos(view.CurXYradians)),
          zoom_(view.Zoom),
          // An offset of 0 adds nothing: the origin is exactly at W / 2, H / 2.
          origin_x_(static_cast<long double>(size.W) / 2 + view.OffsetX),
          origin_y_(static_cast<long double>(size.H) / 2 + view.OffsetY) {}

    PlanePoint unit(const TPoint3D& p) const {
        const double r = std::sqrt(p.X * p.X + p.Y * p.Y);
        const double a = VectorAngle(p.X, p.Y) + turn_;
        const double u = r * std::cos(a);
        const double v = r * std::sin(a);
        const double h = p.Z * height_scale_;
        return {kAxisCos * v - kAxisCos * u, -(h - (kAxisSin * u + kAxisSin * v))};
    }

    ScreenPoint operator()(const TPoint3D& p) const {
        const PlanePoint q = unit(p);
        const long double sx = origin_x_ + zoom_ * q.x;
        const long double sy = origin_y_ + zoom_ * q.y;
        // Reported rather than clipped: a point that far off means the zoom
        // or the tree is not what the user thinks, and a clipped line would
        // hide that.
        return {roundToScreen(sx), roundToScreen(sy)};
    }

  private:
    double turn_;
    double height_scale_;
    long double zoom_ = 1;
    long double origin_x_ = 0;
    long double origin_y_ = 0;
};

// The projection of DrawTree: the same pixels as Projection, worked out in
// doubles. Projection turns a point through its polar angle (an arctangent,
// a cosine and a sine) and adds up in long double; here the turn is a
// rotation by the cosine and sine of the turn, worked out once, and the sums
// are doubles. The two values of a coordinate differ by at most the slack
// below, so where the double value lies farther than that from every
// half-way point between two pixels, both round to the same pixel. Only a
// point closer to a half than the slack (a few in a million at the largest
// zooms, about never at the usual ones), one beyond 16 bits or one that is
// not a number is worked out by Projection itself, which also reports the
// errors as it always has.
//
// The slack: with e = 2^-53, the rounding of one double operation, the
// polar angle of Projection is off by at most e * (13 + |turn|) (the
// quotient, the arctangent, the half turn added for x < 0 and the turn
// added, each rounded), so its ground coordinates u, v are off by at most
// r * e * (17 + |turn|) with r the point's distance from the axis; the
// rotation here is off by at most 7 * r * e. Carried through the axes, the
// zoom and the origin o, the two values of a coordinate differ by less
// than 2^-51 * (|o| + Zoom * ((|x| + |y|) * (16 + |turn|) + |h|)), h the
// point's height after the tilt, which both compute alike. The slack is
// 2^-40 times the bracket, 2048 times as much, so the argument holds even if
// the library's sine, cosine and arctangent were a hundred units in the
// last place off instead of the one they promise, and the few roundings of
// the slack and the test themselves do not matter. A point so close to the
// axis that its squares underflow loses its relative precision in
// Projection; the absolute term 2^-400 * (1 + Zoom) covers that.
class ExactPixels {
  public:
    ExactPixels(const ViewState& view, ViewSize size)
        : exact_(view, size),
          cos_turn_(std::cos(view.CurZradians)),
          sin_turn_(std::sin(view.CurZradians)),
          height_scale_(std::cos(view.CurXYradians)),
          axis_cos_(static_cast<double>(kAxisCos)),
          axis_sin_(static_cast<double>(kAxisSin)),
          zoom_(static_cast<double>(view.Zoom)),
          origin_x_(static_cast<double>(size.W) / 2 + view.OffsetX),
          origin_y_(static_cast<double>(size.H) / 2 + view.OffsetY),
          turn_term_(16 + std::abs(view.CurZradians)),
          slack_scale_(0x1p-40 * std::abs(zoom_)),
          slack_x_(0x1p-40 * std::abs(origin_x_) + 0x1p-400 * (1 + std::abs(zoom_))),
          slack_y_(0x1p-40 * std::abs(origin_y_) + 0x1p-400 * (1 + std::abs(zoom_))) {}

    ScreenPoint operator()(const TPoint3D& p) const {
        // Far beyond any screen; also keeps the squares of Projection from
        // overflowing where this path would not notice.
        constexpr double kLargest = 0x1p500;
        const double ax = std::abs(p.X);
        const double ay = std::abs(p.Y);
        if (ax <= kLargest && ay <= kLargest && std::abs(p.Z) <= kLargest) {  // NaN fails
            const double u = p.X * cos_turn_ - p.Y * sin_turn_;
            const double v = p.X * sin_turn_ + p.Y * cos_turn_;
            const double h = p.Z * height_scale_;
            const double sx = origin_x_ + zoom_ * (axis_cos_ * v - axis_cos_ * u);
            const double sy = origin_y_ - zoom_ * (h - (axis_sin_ * u + axis_sin_ * v));
            const double spread = slack_scale_ * ((ax + ay) * turn_term_ + std::abs(h));
            ScreenPoint q;
            if (surePixel(sx, slack_x_ + spread, q.x) && surePixel(sy, slack_y_ + spread, q.y))
                return q;
        }
        return exact_(p);
    }

    // penWidth's rounding of Zoom * Diameter / 2, which differs from the
    // double product by a few roundings of it at most.
    int penWidth(const TSegment& s, const ViewState& view) const {
        const double w = zoom_ * s.Diameter * 0.5;
        int16_t rounded = 0;
        if (!surePixel(w, 0x1p-40 * std::abs(w) + 0x1p-400, rounded))
            return vimble::penWidth(s, view);
        if (rounded < 1 || !view.DrawWidth)
            return 1;
        return rounded;
    }

  private:
    // The 16-bit rounding of a value known to within `slack`, when that
    // decides it: true with `out` set, false when the value may lie on
    // either side of a half or outside 16 bits.
    static bool surePixel(double x, double slack, int16_t& out) {
        const double k = std::rint(x);
        if (!(std::abs(x - k) + slack < 0.5) || !(k >= -32768 && k <= 32767))
            return false;
        out = static_cast<int16_t>(k);
        return true;
    }

    Projection exact_;
    double cos_turn_;
    double sin_turn_;
    double height_scale_;
    double axis_cos_;
    double axis_sin_;
    double zoom_;
    double origin_x_;
    double origin_y_;
    double turn_term_;
    double slack_scale_;
    double slack_x_;
    double slack_y_;
};

// Collects the lines of a drawing, one list per common pen width, and hands
// each list to the canvas in one call at the end, so that the canvas sees
// all lines of a width at once (and may share them out). Every line is
// black on white without blending, so the picture does not depend on the
// order in which lines reach the canvas, and a line drawn again changes no
// pixel. Many segments of a large tree land on the same few pixels (at the
// default zoom the 357,000 segments of the benchmark tree make 25,000
// different lines), so before a list is handed over, a line that repeats
// one seen recently is left out. Wider lines are rare and go straight
// through.
class LineBatcher {
  public:
    explicit LineBatcher(Canvas& canvas) : canvas_(canvas) {}
    LineBatcher(const LineBatcher&) = delete;
    LineBatcher& operator=(const LineBatcher&) = delete;

    void reserve(int pen_width, std::size_t n) { batch(pen_width).reserve(n); }

    void add(int pen_width, const ScreenLine& line) {
        assert(pen_width >= 1);
        if (pen_width > kBatchedWidths) {
            canvas_.drawLines(pen_width, std::span<const ScreenLine>(&line, 1));
            return;
        }
        batch(pen_width).push_back(line);
    }

    void flush() {
        for (int w = 1; w <= kBatchedWidths; ++w) {
            std::vector<ScreenLine>& lines = batch(w);
            dropRepeats(lines);
            if (!lines.empty())
                canvas_.drawLines(w, lines);
            lines.clear();
        }
    }

  private:
    static constexpr int kBatchedWidths = 16;

    std::vector<ScreenLine>& batch(int pen_width) {
        return batches_[static_cast<std::size_t>(pen_width - 1)];
    }

    static uint64_t keyOf(const ScreenLine& l) {
        const auto bits = [](int16_t v) { return static_cast<uint64_t>(static_cast<uint16_t>(v)); };
        return bits(l.from.x) | bits(l.from.y) << 16 | bits(l.to.x) << 32 | bits(l.to.y) << 48;
    }

    // Leaves out, keeping the order, lines equal to one seen before: a
    // table remembers the last line that fell into each of its slots. It
    // forgets, so some repeats get through, which costs time but no pixel.
    // The loop has no branch on what it finds, so that the processor can
    // look up many slots at once: the table does not fit the nearest caches.
    void dropRepeats(std::vector<ScreenLine>& lines) {
        if (lines.size() < 2)
            return;
        int bits = 10;
        while (bits < 17 && (std::size_t{1} << bits) < lines.size())
            ++bits;
        // Fibonacci hashing: the top bits of the product mix all four
        // coordinates. Key 0 lands in slot 0 and key 1 elsewhere, so a slot
        // filled with 0 (slot 0 with 1) holds a line that never falls into
        // it: an empty slot matches nothing.
        const auto slot = [bits](uint64_t key) {
            return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - bits));
        };
        assert(slot(0) == 0 && slot(1) != 0);
        seen_.assign(std::size_t{1} << bits, 0);
        seen_[0] = 1;
        std::size_t kept = 0;
        for (const ScreenLine& line : lines) {
            const uint64_t key = keyOf(line);
            uint64_t& seen = seen_[slot(key)];
            const bool repeat = seen == key;
            seen = key;
            lines[kept] = line;
            kept += repeat ? 0 : 1;
        }
        lines.resize(kept);
    }

    Canvas& canvas_;
    std::array<std::vector<ScreenLine>, kBatchedWidths> batches_;
    std::vector<uint64_t> seen_;
};

}  // namespace

PlanePoint projectUnit(const TPoint3D& p, const ViewState& view) {
    return Projection(view).unit(p);
}

ScreenPoint ProjectPoint(const TPoint3D& p, const ViewState& view, ViewSize size) {
    return Projection(view, size)(p);
}

int penWidth(const TSegment& s, const ViewState& view) {
    const int16_t w = roundToScreen(view.Zoom * s.Diameter / 2);
    // A pen narrower than one pixel does not exist; a negative diameter can
    // only come from a hand-made level and is drawn as a hairline too.
    if (w < 1 || !view.DrawWidth)
        return 1;
    return w;
}

void DrawSegment(Canvas& canvas, const TSegment& s, const ViewState& view, ViewSize size) {
    const int width = penWidth(s, view);
    const Projection project(view, size);
    const ScreenLine line{project(s.StartPoint), project(s.EndPoint)};
    canvas.drawLines(width, std::span<const ScreenLine>(&line, 1));
}

void DrawTree(Canvas& canvas, const SegmentList& segments, const ViewState& view, ViewSize size) {
    canvas.fillWhite(0, 0, size.W, size.H);
    if (segments.size() < 2)
        return;
    const ExactPixels project(view, size);
    LineBatcher batch(canvas);
    // Most lines of a tree are hairlines.
    batch.reserve(1, segments.size() - 1);
    // Within a branch each segment starts where the one before it ended; the
    // projection is a pure function, so that end is reused instead of being
    // projected again.
    TPoint3D last_end{};
    ScreenPoint last_end_on_screen{};
    bool have_last_end = false;
    try {
        for (std::size_t i = 1; i < segments.size(); ++i) {
            const TSegment& s = segments[i];
            const int width = project.penWidth(s, view);
            const ScreenPoint from = have_last_end && s.StartPoint == last_end
                                         ? last_end_on_screen
                                         : project(s.StartPoint);
            const ScreenPoint to = project(s.EndPoint);
            last_end = s.EndPoint;
            last_end_on_screen = to;
            have_last_end = true;
            batch.add(width, {from, to});
        }
    } catch (const Error&) {
        // The lines before the failing segment stay on the canvas; the rest
        // of the drawing is abandoned and the caller reports the error.
        batch.flush();
        throw;
    }
    batch.flush();
}

void paintView(Canvas& canvas, const SegmentList& segments, const ViewState& view, ViewSize size) {
    if (view.AutoRedraw) {
        DrawTree(canvas, segments, view, size);
        return;
    }
    canvas.fillWhite(0, 0, size.W, size.H);
    canvas.drawText(16, 16, kRedrawHint);
}

}  // namespace vimble
