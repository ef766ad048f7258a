#pragma once
// The leaf picture the program paints for a leaf shape: the outline filled
// green with a midrib and veins, the leaf's base at the bottom centre,
// mapped as leaf_texture_box.h lays the outline on it. The alpha channel is
// the outline itself (255 inside, 0 outside, smoothed at the edge), so a
// leaf card or the outline polygon with this picture shows exactly the leaf.

#include "export/pictures/picture.h"
#include "tree/leaf_shape.h"

namespace vimble {

// The picture for `shape`; the same shape always gives the same picture.
// An outline of fewer than three points covers nothing: its picture is
// transparent.
Picture makeLeafPicture(const TLeafShape& shape);

}  // namespace vimble
