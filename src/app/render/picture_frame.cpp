#include "app/render/picture_frame.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "tree/error.h"
#include "tree/numeric.h"

namespace vimble::render {

namespace {

// The box that the drawn lines cover, pen widths included.
struct Extent {
    long double x0 = std::numeric_limits<long double>::infinity();
    long double y0 = std::numeric_limits<long double>::infinity();
    long double x1 = -std::numeric_limits<long double>::infinity();
    long double y1 = -std::numeric_limits<long double>::infinity();

    void add(ScreenPoint p, long double half_pen) {
        x0 = std::min(x0, p.x - half_pen);
        y0 = std::min(y0, p.y - half_pen);
        x1 = std::max(x1, p.x + half_pen);
        y1 = std::max(y1, p.y + half_pen);
    }
    long double width() const { return x1 - x0; }
    long double height() const { return y1 - y0; }
};

Extent drawnExtent(const SegmentList& segments, const ViewState& view, ViewSize size) {
    Extent extent;
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const TSegment& s = segments[i];
        const long double half_pen = penWidth(s, view) / 2.0L;
        extent.add(ProjectPoint(s.StartPoint, view, size), half_pen);
        extent.add(ProjectPoint(s.EndPoint, view, size), half_pen);
    }
    return extent;
}

// The largest distance of a drawn point from the origin along any axis, or a
// diameter if that is larger: what bounds the projection at a given zoom.
long double modelReach(const SegmentList& segments) {
    long double reach = 0;
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const TSegment& s = segments[i];
        for (const TPoint3D& p : {s.StartPoint, s.EndPoint})
            reach = std::max({reach, std::fabs(static_cast<long double>(p.X)),
                              std::fabs(static_cast<long double>(p.Y)),
                              std::fabs(static_cast<long double>(p.Z))});
        reach = std::max(reach, std::fabs(static_cast<long double>(s.Diameter)));
    }
    return reach;
}

// The zoom at which the drawing fills the picture less its margin, or none
// when the drawing has no extent. The extent is measured once at a probing
// zoom large enough for the rounding to whole pixels not to matter and
// small enough to keep every coordinate inside 16 bits, then scaled: the
// projection is linear in the zoom.
std::optional<long double> fittedZoom(const SegmentList& segments, ViewState view, ViewSize size) {
    const long double reach = modelReach(segments);
    if (!(reach > 0))
        return std::nullopt;
    // A point within `reach` on every axis lands within about 1.9 * reach
    // * zoom of the origin, a pen within reach * zoom / 4 beyond.
    constexpr long double kProbePixels = 4000;
    view.Zoom = kProbePixels / reach;
    const Extent probe = drawnExtent(segments, view, ViewSize{0, 0});
    const int margin = std::max(2, std::min<int>(size.W, size.H) / 25);
    const long double room_w = std::max(1, size.W - 2 * margin);
    const long double room_h = std::max(1, size.H - 2 * margin);
    long double scale = std::numeric_limits<long double>::infinity();
    if (probe.width() > 0)
        scale = std::min(scale, room_w / probe.width());
    if (probe.height() > 0)
        scale = std::min(scale, room_h / probe.height());
    if (!std::isfinite(scale))
        return std::nullopt;
    // The window holds its zoom as a 6-byte real; so does the picture.
    const long double zoom = roundToReal48(view.Zoom * scale);
    if (!(zoom > 0))
        throw Error("the tree is too large to be drawn at any zoom");
    return zoom;
}

}  // namespace

PictureFrame frameTree(const SegmentList& segments, const FrameRequest& request) {
    assert(request.size.W >= 1 && request.size.W <= kMaxPictureSide);
    assert(request.size.H >= 1 && request.size.H <= kMaxPictureSide);
    assert(!request.zoom || *request.zoom > 0);
    PictureFrame frame;
    frame.view.CurZradians = request.turn_radians;
    frame.view.CurXYradians = request.tilt_radians;
    frame.size = request.size;
    if (segments.size() < 2) {
        if (request.zoom)
            frame.view.Zoom = *request.zoom;
        return frame;
    }
    if (request.zoom) {
        frame.view.Zoom = *request.zoom;
    } else if (const auto zoom = fittedZoom(segments, frame.view, frame.size)) {
        frame.view.Zoom = *zoom;
    }
    Extent extent;
    try {
        extent = drawnExtent(segments, frame.view, frame.size);
    } catch (const Error& e) {
        throw Error("at zoom " + formatReal48(frame.view.Zoom) +
                    " the tree reaches beyond the picture's coordinates (" + e.what() + ")");
    }
    frame.shift_x = static_cast<int>(roundToInt64((frame.size.W - (extent.x0 + extent.x1)) / 2));
    frame.shift_y = static_cast<int>(roundToInt64((frame.size.H - (extent.y0 + extent.y1)) / 2));
    return frame;
}

PicturePoint pictureProjection(const TPoint3D& p, const PictureFrame& frame) {
    const ScreenPoint on_screen = ProjectPoint(p, frame.view, frame.size);
    return {on_screen.x + frame.shift_x, on_screen.y + frame.shift_y};
}

}  // namespace vimble::render
