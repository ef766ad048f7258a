#pragma once
// Projection of the grown tree and its drawing as a wireframe: every segment
// after the root stub is a black line from its projected start to its
// projected end, optionally as thick as the segment.

#include <cstdint>

#include "grow/segment.h"
#include "view/canvas.h"
#include "view/view_state.h"

namespace vimble {

// Size of the view area in pixels (16-bit, as the window reports it).
struct ViewSize {
    int16_t W = 0;
    int16_t H = 0;
};

inline constexpr const char* kRedrawHint = "Pop up the menu to redraw...";

// Where a point lands at a zoom of 1, in pixels from the picture's origin:
// ProjectPoint puts it at (W / 2 + OffsetX + Zoom * x, H / 2 + OffsetY + Zoom * y),
// rounded. Uses the view's angles only.
struct PlanePoint {
    long double x = 0;
    long double y = 0;
};
PlanePoint projectUnit(const TPoint3D& p, const ViewState& view);

// Oblique parallel projection. A coordinate outside 16 bits throws
// Error("Range check error").
ScreenPoint ProjectPoint(const TPoint3D& p, const ViewState& view, ViewSize size);

// Pen width of a segment: round(Zoom * Diameter / 2), 1 when that is 0 or
// when DrawWidth is off. Outside 16 bits: Error("Range check error").
int penWidth(const TSegment& s, const ViewState& view);

void DrawSegment(Canvas& canvas, const TSegment& s, const ViewState& view, ViewSize size);

// Clears the view area and draws every segment after the root stub. On a
// range error the rest of the drawing is abandoned and the error rethrown.
void DrawTree(Canvas& canvas, const SegmentList& segments, const ViewState& view, ViewSize size);

// The window's paint: DrawTree when AutoRedraw is on, otherwise a white area
// with kRedrawHint at (16, 16).
void paintView(Canvas& canvas, const SegmentList& segments, const ViewState& view, ViewSize size);

}  // namespace vimble
