#pragma once
// Where the trees of a forest stand: points on a rectangle of the ground
// with no two closer than a spacing, scattered as trees seed themselves,
// without the rows of a grid or the clumps of points drawn independently
// (Poisson-disc sampling).
//
// A sparse forest is drawn dart by dart: a point goes where it keeps its
// distance to those there, or is drawn again. A dense one, where darts would
// miss more and more often, grows from a first point outward (Bridson's
// method), each point trying a few places at one to two spacings from one
// already placed, until no place is left: that fills the area, and the
// points it holds are as many as fit at that spacing.

#include <cstdint>
#include <vector>

#include "tree/random.h"

namespace vimble::forest {

// A point of the ground: glTF's x and z, the ground plane of its +Y up, in
// the floats a model file holds.
struct GroundPoint {
    float x = 0;
    float z = 0;
};

// The sides and spacing the sampling takes (metres): the spacing at least a
// centimetre and the sides at most 100 km, so that a float keeps the points
// apart to a fraction of the spacing, and a grid of spacing-sized cells
// counts in 64 bits.
inline constexpr double kMinSpacing = 0.01;
inline constexpr double kMaxSide = 100000;

// Points of [-width/2, width/2] x [-depth/2, depth/2], no two closer than
// `spacing`, in random order; the distances are kept between the floats
// themselves.
// `wanted` of them when the area has room, else fewer: as many as the area
// took. Draws from `rnd`; the same draws give the same points.
std::vector<GroundPoint> poissonDisc(double width, double depth, double spacing, int64_t wanted,
                                     Random& rnd);

}  // namespace vimble::forest
