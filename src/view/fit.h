#pragma once
// Framing the grown tree: the zoom and picture offset that show all of it
// (Fit), zooming about a point of the view (the wheel), and whether a view
// can draw the tree at all, every coordinate and pen width within 16 bits.

#include <optional>

#include "grow/segment.h"
#include "view/view_state.h"
#include "view/wireframe.h"

namespace vimble {

// The extent of the drawn tree (every segment after the root stub) at a zoom
// of 1, as projectUnit gives it, and its thickest segment.
struct ProjectedBounds {
    bool empty = true;  // nothing to draw
    long double left = 0;
    long double right = 0;
    long double top = 0;
    long double bottom = 0;
    double thickest = 0;  // the largest segment diameter
};

ProjectedBounds projectedBounds(const SegmentList& segments, const ViewState& view);

// Whether `view` draws the tree of `bounds` without a coordinate or pen
// width leaving 16 bits (with DrawWidth off, pen widths do not count).
bool drawable(const ProjectedBounds& bounds, const ViewState& view, ViewSize size);

// The zoom and offset at which every projected point of the tree lies
// inside the view, `margin` pixels from its edges, centred; the angles stay.
// Nothing when there is nothing to draw or no room for it. A tree of no
// extent (a single point on screen) keeps the zoom and is centred.
struct ViewFrame {
    long double zoom = 10;
    double offset_x = 0;
    double offset_y = 0;
};
std::optional<ViewFrame> fitView(const SegmentList& segments, const ViewState& view, ViewSize size,
                                 int margin);

// The view zoomed by `factor` (held as a 6-byte real, as Zoom is) with the
// model point under the view pixel (x, y) kept where it is.
ViewFrame zoomAbout(const ViewState& view, ViewSize size, double x, double y, long double factor);

}  // namespace vimble
