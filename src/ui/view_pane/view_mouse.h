#pragma once
// How the mouse moves the view: a drag with the left button turns the tree
// (across) and tilts it (up and down) through the same two angles that the
// scroll bars set, and the wheel zooms. Standard C++ only.

#include <numbers>

#include "view/view_state.h"

namespace vimble::ui {

// Half a degree a pixel: across a 360-pixel view is half a turn.
inline constexpr double kRadiansPerPixel = std::numbers::pi / 360;
// One notch of the wheel zooms by a quarter.
inline constexpr long double kZoomPerNotch = 1.25L;

// Turns and tilts the view for a drag of (dx, dy) pixels. Right turns the
// way the turn bar does when it moves right; down tilts the way the tilt
// bar does when it moves down (towards the top view). The turn goes round
// and stays within -pi..pi; the tilt stops at the ends of its bar, -pi and pi.
void dragView(ViewState& view, int dx, int dy);

// The zoom factor of a wheel turn of `eighths` of a degree (120 a notch):
// forward zooms in.
long double wheelZoomFactor(int eighths);

}  // namespace vimble::ui
