// The former wireframe drawing, kept as it was for the pixel tests: the
// projection, the batching and the QPainter canvas, unchanged but for the
// names that would clash with the program's own.

#include "wireframe_reference.h"

#include <QFontMetrics>
#include <QLine>
#include <QPen>
#include <QRect>
#include <QString>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <string_view>
#include <vector>

#include "grow/geometry.h"
#include "tree/error.h"
#include "tree/numeric.h"
#include "view/canvas.h"

namespace vimble::reference {

namespace {

class QtCanvas : public vimble::Canvas {
  public:
    explicit QtCanvas(QPainter& painter) : painter_(painter) {}

    void fillWhite(int x0, int y0, int x1, int y1) override;
    void drawLines(int pen_width, std::span<const ScreenLine> lines) override;
    void drawText(int x, int y, std::string_view text) override;

  private:
    void usePen(int pen_width);

    QPainter& painter_;
    int pen_width_ = -1;         // width of the pen last set, -1 before the first line
    std::vector<QLine> qlines_;  // reused between batches
};

void QtCanvas::fillWhite(int x0, int y0, int x1, int y1) {
    if (x1 <= x0 || y1 <= y0)
        return;
    painter_.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), Qt::white);
}

void QtCanvas::usePen(int pen_width) {
    if (pen_width == pen_width_)
        return;
    // Round ends and joins, so that the segments of a thick branch meet
    // without notches.
    painter_.setPen(QPen(Qt::black, pen_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    pen_width_ = pen_width;
}

void QtCanvas::drawLines(int pen_width, std::span<const ScreenLine> lines) {
    assert(pen_width >= 1);
    if (lines.empty())
        return;
    usePen(pen_width);
    qlines_.clear();
    qlines_.reserve(lines.size());
    for (const ScreenLine& l : lines)
        qlines_.emplace_back(l.from.x, l.from.y, l.to.x, l.to.y);
    painter_.drawLines(qlines_.data(), static_cast<int>(qlines_.size()));
}

void QtCanvas::drawText(int x, int y, std::string_view text) {
    // Text is written black whatever width the last lines had.
    usePen(1);
    const QFontMetrics metrics(painter_.font());
    painter_.drawText(x, y + metrics.ascent(),
                      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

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
// once. ProjectPoint and DrawTree both go through it, so a point drawn by the
// tree lands exactly where ProjectPoint puts it.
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

// Collects the lines of the common pen widths and hands them to the canvas
// in runs. Every line is black on white without blending, so the picture
// does not depend on the order in which lines of different widths reach the
// canvas; only the set of lines drawn matters. Wider lines are rare and go
// straight through.
class LineBatcher {
  public:
    explicit LineBatcher(Canvas& canvas) : canvas_(canvas) {
        for (auto& lines : batches_)
            lines.reserve(kBatchLines);
    }
    LineBatcher(const LineBatcher&) = delete;
    LineBatcher& operator=(const LineBatcher&) = delete;

    void add(int pen_width, const ScreenLine& line) {
        assert(pen_width >= 1);
        if (pen_width > kBatchedWidths) {
            canvas_.drawLines(pen_width, std::span<const ScreenLine>(&line, 1));
            return;
        }
        std::vector<ScreenLine>& lines = batches_[static_cast<std::size_t>(pen_width - 1)];
        lines.push_back(line);
        if (lines.size() == kBatchLines)
            flushWidth(pen_width);
    }

    void flush() {
        for (int w = 1; w <= kBatchedWidths; ++w)
            flushWidth(w);
    }

  private:
    static constexpr int kBatchedWidths = 16;
    static constexpr std::size_t kBatchLines = 1024;

    void flushWidth(int pen_width) {
        std::vector<ScreenLine>& lines = batches_[static_cast<std::size_t>(pen_width - 1)];
        if (lines.empty())
            return;
        canvas_.drawLines(pen_width, lines);
        lines.clear();
    }

    Canvas& canvas_;
    std::array<std::vector<ScreenLine>, kBatchedWidths> batches_;
};

int referencePenWidth(const TSegment& s, const ViewState& view) {
    const int16_t w = roundToScreen(view.Zoom * s.Diameter / 2);
    // A pen narrower than one pixel does not exist; a negative diameter can
    // only come from a hand-made level and is drawn as a hairline too.
    if (w < 1 || !view.DrawWidth)
        return 1;
    return w;
}

void drawTree(Canvas& canvas, const SegmentList& segments, const ViewState& view, ViewSize size) {
    canvas.fillWhite(0, 0, size.W, size.H);
    if (segments.size() < 2)
        return;
    const Projection project(view, size);
    LineBatcher batch(canvas);
    // Within a branch each segment starts where the one before it ended; the
    // projection is a pure function, so that end is reused instead of being
    // projected again.
    TPoint3D last_end{};
    ScreenPoint last_end_on_screen{};
    bool have_last_end = false;
    try {
        for (std::size_t i = 1; i < segments.size(); ++i) {
            const TSegment& s = segments[i];
            const int width = referencePenWidth(s, view);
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

}  // namespace

void referenceDrawTree(QPainter& painter, const SegmentList& segments, const ViewState& view,
                       ViewSize size) {
    QtCanvas canvas(painter);
    drawTree(canvas, segments, view, size);
}

}  // namespace vimble::reference
