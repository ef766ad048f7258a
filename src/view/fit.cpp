#include "view/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tree/numeric.h"

namespace vimble {

namespace {

constexpr long double kLowest = std::numeric_limits<int16_t>::min();
constexpr long double kHighest = std::numeric_limits<int16_t>::max();

bool onScreen(long double coordinate) {
    // Rounded to the nearest, as the drawing rounds.
    return coordinate > kLowest - 0.5L && coordinate < kHighest + 0.5L;
}

long double centreOf(int16_t extent) {
    return static_cast<long double>(extent) / 2;
}

// Zoom is a 6-byte real; a value that format cannot hold is no zoom.
std::optional<long double> asZoom(long double zoom) {
    if (!(zoom > 0) || !fitsReal48(zoom))
        return std::nullopt;
    const long double held = roundToReal48(zoom);
    return held > 0 ? std::optional<long double>(held) : std::nullopt;
}

}  // namespace

ProjectedBounds projectedBounds(const SegmentList& segments, const ViewState& view) {
    ProjectedBounds b;
    const auto take = [&b](const PlanePoint& p) {
        if (b.empty) {
            b.left = b.right = p.x;
            b.top = b.bottom = p.y;
            b.empty = false;
            return;
        }
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.top = std::min(b.top, p.y);
        b.bottom = std::max(b.bottom, p.y);
    };
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const TSegment& s = segments[i];
        take(projectUnit(s.StartPoint, view));
        take(projectUnit(s.EndPoint, view));
        b.thickest = std::max(b.thickest, s.Diameter);
    }
    return b;
}

bool drawable(const ProjectedBounds& bounds, const ViewState& view, ViewSize size) {
    if (bounds.empty)
        return true;
    const long double x0 = centreOf(size.W) + view.OffsetX;
    const long double y0 = centreOf(size.H) + view.OffsetY;
    if (view.DrawWidth && !onScreen(view.Zoom * bounds.thickest / 2))
        return false;
    return onScreen(x0 + view.Zoom * bounds.left) && onScreen(x0 + view.Zoom * bounds.right) &&
           onScreen(y0 + view.Zoom * bounds.top) && onScreen(y0 + view.Zoom * bounds.bottom);
}

std::optional<ViewFrame> fitView(const SegmentList& segments, const ViewState& view, ViewSize size,
                                 int margin) {
    const ProjectedBounds b = projectedBounds(segments, view);
    const long double room_w = size.W - 2.0L * margin;
    const long double room_h = size.H - 2.0L * margin;
    if (b.empty || room_w < 1 || room_h < 1)
        return std::nullopt;
    const long double width = b.right - b.left;
    const long double height = b.bottom - b.top;
    long double zoom = std::numeric_limits<long double>::infinity();
    if (width > 0)
        zoom = std::min(zoom, room_w / width);
    if (height > 0)
        zoom = std::min(zoom, room_h / height);
    if (!std::isfinite(zoom))
        zoom = view.Zoom;
    // Pens as thick as the segments must fit 16 bits as well.
    if (view.DrawWidth && b.thickest > 0)
        zoom = std::min(zoom, (kHighest - 1) * 2 / static_cast<long double>(b.thickest));
    // Holding the zoom as a 6-byte real may round it up a hair: come down
    // one step of that format so the margin is never eaten into.
    std::optional<long double> held = asZoom(zoom);
    if (held && *held > zoom)
        held = asZoom(zoom * (1 - 0x1.0p-38L));
    if (!held)
        return std::nullopt;
    ViewFrame frame;
    frame.zoom = *held;
    frame.offset_x = static_cast<double>(-frame.zoom * (b.left + b.right) / 2);
    frame.offset_y = static_cast<double>(-frame.zoom * (b.top + b.bottom) / 2);
    return frame;
}

ViewFrame zoomAbout(const ViewState& view, ViewSize size, double x, double y, long double factor) {
    ViewFrame frame{view.Zoom, view.OffsetX, view.OffsetY};
    const std::optional<long double> zoom = asZoom(view.Zoom * factor);
    if (!zoom)
        return frame;
    // The pixel (x, y) shows the model point p with x = W / 2 + OffsetX +
    // Zoom * p; at the new zoom the offset moves so that it still does.
    const long double kept = *zoom / view.Zoom;
    const long double from_x = x - centreOf(size.W);
    const long double from_y = y - centreOf(size.H);
    frame.zoom = *zoom;
    frame.offset_x = static_cast<double>(from_x - kept * (from_x - view.OffsetX));
    frame.offset_y = static_cast<double>(from_y - kept * (from_y - view.OffsetY));
    return frame;
}

}  // namespace vimble
