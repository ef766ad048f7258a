#pragma once
// What the main window's view shows: two angles, the stored user view, the
// zoom, the shift of the picture and the two check marks of the view menu.

namespace vimble {

struct ViewState {
    double CurXYradians = 0;  // tilt: heights are multiplied by its cosine
    double CurZradians = 0;   // turn about the vertical axis
    double UsrXYradians = 0;  // the stored user view
    double UsrZradians = 0;
    long double Zoom = 10;  // pixels per model unit, held as a 6-byte real
    // Where the model's origin lands, in pixels from the centre of the view.
    // Only Fit and zooming about the pointer move it; every other command
    // leaves it, and at 0 the origin is at the centre.
    double OffsetX = 0;
    double OffsetY = 0;
    bool DrawWidth = true;   // lines as thick as the segments
    bool AutoRedraw = true;  // a paint redraws the tree
};

}  // namespace vimble
