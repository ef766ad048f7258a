#pragma once
// What a vertex carries for wind: four numbers in [0, 1] that a vertex shader
// scales its sway and flutter by, and the points it turns about. Engines read
// the four as a vertex colour (8 or 16 bits normalized); the pivots are
// points of the model, which a writer turns into its file's axes as it does
// positions.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "grow/segment.h"
#include "tree/leaf_shape.h"

namespace vimble {

struct WindChannels {
    // How far the point is from the trunk's foot along the wood, as a share
    // of the farthest tip's distance: 0 at the foot, 1 at the farthest tip.
    float sway = 0;
    // A number of the point's branch, the same on all its points and spread
    // evenly over [0, 1) between branches, so that branches swing out of step.
    float phase = 0;
    // The branch's level as a share of the deepest: 0 on the trunk, 1 on the
    // deepest level's branches.
    float depth = 0;
    // Leaves only: the corner's distance from the leaf's base as a share of
    // the leaf's farthest corner; 0 on wood and at the base.
    float flutter = 0;

    std::array<float, 4> rgba() const { return {sway, phase, depth, flutter}; }
};

struct WindVertex {
    WindChannels channels;
    // The point the vertex's own branch turns about: the trunk's foot, a
    // branch's place on its parent, a leaf's base.
    TPoint3D pivot;
    // The pivot of the branch that carries it: the parent's for a branch (the
    // trunk's own for the trunk), the twig's for a leaf.
    TPoint3D parent_pivot;
};

// One leaf's wind: every corner shares `stalk` but for its flutter.
struct LeafWind {
    WindVertex stalk;  // flutter 0
    std::array<float, kLeafSlots> flutter{};

    WindVertex corner(std::size_t j) const {
        WindVertex v = stalk;
        v.channels.flutter = flutter[j];
        return v;
    }
};

// A value in [0, 1] as an unsigned normalized integer, rounded to nearest as
// glTF reads it back (c / 255 or c / 65535); anything outside, and not a
// number, is taken to the nearer end (0 for not a number). Adding a half and
// truncating rounds as lround does for these values, without its call: the
// writers take this four times for every vertex.
inline uint8_t toUnorm8(float v) {
    const float x = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    return static_cast<uint8_t>(x * 255.0f + 0.5f);
}

inline uint16_t toUnorm16(float v) {
    const float x = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    return static_cast<uint16_t>(x * 65535.0f + 0.5f);
}

}  // namespace vimble
