#pragma once
// The triangles a leaf's outline is cut into. Every leaf of a tree has the
// same outline, turned and scaled, so its triangles are worked out once and
// numbered by the outline's corners.

#include <array>
#include <vector>

#include "tree/leaf_shape.h"

namespace vimble {

using OutlineTriangle = std::array<int, 3>;

// A fan from the first corner for an outline that never turns inwards (every
// built-in leaf, and an outline of no area); a user's outline that does has
// its ears clipped instead, since a fan would cover ground outside the leaf.
// An outline that crosses itself, where no ear can be found, is finished as
// a fan. Always LastPoint - 1 triangles, none for fewer than three corners.
std::vector<OutlineTriangle> outlineTriangles(const TLeafShape& shape);

// Whether outlineTriangles gives the plain fan.
bool isFanOutline(const TLeafShape& shape);

}  // namespace vimble
