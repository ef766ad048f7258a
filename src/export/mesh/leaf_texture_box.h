#pragma once
// Where a leaf's outline lies on its picture: the outline's box, laid
// symmetric about the leaf's midrib (X = 0) and from its base (Y = 0, or
// lower if the outline reaches below it) to its highest point, maps onto
// the whole picture. The leaf's base, where the stalk is, is thus at the
// bottom centre of the picture, and one picture fits every leaf type and
// the user leaf. A leaf card is that box itself.

#include <array>

#include "tree/leaf_shape.h"

namespace vimble {

struct LeafBox {
    double x_min = -0.5;
    double x_max = 0.5;
    double y_min = 0;
    double y_max = 1;

    double width() const { return x_max - x_min; }
    double height() const { return y_max - y_min; }
};

// The box of the first LastPoint + 1 points of `shape`. An outline with no
// width or no height (the one-point user leaf) gets that side of the
// built-in box, so the box always has an area.
LeafBox leafTextureBox(const TLeafShape& shape);

// The texture coordinates (U, V up) of the leaf point (x, y).
std::array<double, 2> leafTexCoord(const LeafBox& box, double x, double y);

// The texture coordinates of the outline's points 0..LastPoint in its own
// box, as every leaf of a tree shares them; later slots are (0, 0).
std::array<std::array<double, 2>, kLeafSlots> outlineTexCoords(const TLeafShape& shape);

// The card of a leaf: the box's four corners as an outline, counter-clockwise
// from the bottom left (U, V = 0 0, 1 0, 1 1, 0 1).
TLeafShape leafCardShape(const LeafBox& box);

}  // namespace vimble
