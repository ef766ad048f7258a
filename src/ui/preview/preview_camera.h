#pragma once
// The camera of the shaded preview: the wireframe's oblique parallel
// projection written as one 4 x 4 matrix, so that a point of the model lands
// on the same pixel in both views and switching between them keeps the tree
// in place.
//
// The wireframe's projection is affine: turn about Z, then the two ground
// axes pi/7 below the horizontal and the heights scaled by the tilt's
// cosine, times Zoom, around the centre of the area shifted by the view's
// offset (as Fit leaves it). Those give the matrix's x and y rows exactly. A parallel projection
// still needs a depth for hidden surfaces: the direction that the projection flattens is (c, c, 2
// sin(pi/7)) in the turned ground axes, c = cos(tilt), and the depth is the distance along it
// towards the viewer. That is an orbit about the model: at tilt 0 the viewer looks from the front
// and above, at pi/2 straight down, and past it from behind with the picture upside down, as the
// wireframe's flipped heights show it.

#include <array>

#include "view/view_state.h"

namespace vimble::ui {

struct PreviewCamera {
    // Column-major, as OpenGL takes it: model point to clip coordinates.
    std::array<float, 16> clip{};
    // Unit vector towards the light, in model coordinates: above, in front
    // of the viewer and to the left, whatever the turn and tilt.
    std::array<float, 3> light{};
};

// `width` and `height` are the drawing area in pixels; `reach` is the
// largest distance of anything drawn from the model's origin, which sets
// the depth range.
PreviewCamera previewCamera(const ViewState& view, int width, int height, double reach);

// Whether a face wound counter-clockwise seen from the side it faces shows
// counter-clockwise on the screen when it faces the viewer: the projection
// keeps or mirrors the model's handedness as the turn and tilt have it, the
// depth growing away from the viewer.
bool facingCounterClockwise(const PreviewCamera& cam);

}  // namespace vimble::ui
