#pragma once
// How a grown tree is placed in a picture: the window's own projection
// (turn, tilt, zoom, the model's origin at the middle of the area) and then a
// shift by whole pixels that puts the middle of the tree's drawn extent at
// the middle of the picture. Without a zoom of its own the tree is made as
// large as the picture allows, less a small margin.

#include <optional>

#include "grow/segment.h"
#include "view/canvas.h"
#include "view/view_state.h"
#include "view/wireframe.h"

namespace vimble::render {

struct PictureFrame {
    ViewState view;   // what the window's DrawTree is given
    ViewSize size;    // the picture's size, the window's view area
    int shift_x = 0;  // added to every projected point
    int shift_y = 0;
};

// The picture sides are at most this many pixels: the projection's
// coordinates are 16-bit, and the shift must not push them out of range.
inline constexpr int kMaxPictureSide = 8192;

struct FrameRequest {
    double turn_radians = 0;
    double tilt_radians = 0;
    std::optional<long double> zoom;  // fitted when not given
    ViewSize size{240, 240};
};

// Works out the frame for `segments` (drawn after the root stub, as the
// window draws them). A tree with nothing to draw, or one whose drawing has
// no extent, gets the window's default zoom. Throws Error when the tree is
// too large for any zoom, or when at the given zoom a point lands outside
// the projection's 16-bit coordinates.
PictureFrame frameTree(const SegmentList& segments, const FrameRequest& request);

// Where a model point lands in the picture, in pixels from its top left.
struct PicturePoint {
    int x = 0;
    int y = 0;
};
PicturePoint pictureProjection(const TPoint3D& p, const PictureFrame& frame);

}  // namespace vimble::render
