#pragma once
// The leaves of a lighter level of detail: neighbouring leaves merged into
// one larger leaf. Space is cut into cubes of a given side; the leaves
// whose middles fall into one cube become one leaf at their middle, turned
// as the leaf nearest that middle is and as large as all of them together,
// so the crown covers about as much of the screen from every side with far
// fewer leaves. A leaf alone in its cube stays as it is. The leaves of the
// twigs that are folded into their parents are merged like any other, so
// they are still there.
//
// A merged leaf is drawn with the fewest triangles that show the whole leaf
// picture: its outline where that has three or four points (one or two
// triangles), its card otherwise, or when the model's leaves are cards.

#include <cstdint>
#include <vector>

#include "export/lod/lod_skeleton.h"
#include "tree/leaf_shape.h"

namespace vimble {

// The merged leaves for cubes of side `cube` (model units; 0 merges none),
// in the order of the first leaf of each. With `stands_for`, for each
// merged leaf the skeleton's leaf it is turned as (the one nearest the
// middle of its cube's leaves), whose place on its twig it takes for wind.
std::vector<LodLeaf> mergeLeaves(const LodSkeleton& skeleton, double cube,
                                 std::vector<uint32_t>* stands_for = nullptr);

// How many merged leaves mergeLeaves gives, without making them.
int64_t mergedLeafCount(const LodSkeleton& skeleton, double cube);

// What a lighter level draws every leaf as: the full model's outline, or
// its card (leafCardShape) when that takes fewer triangles. An outline of
// fewer than three points covers nothing and gives no leaf at all
// (LastPoint below 2).
TLeafShape lighterLeafShape(const LodSkeleton& skeleton);

// The triangles of one leaf drawn as `shape`: a fan over its points.
inline int64_t leafTriangles(const TLeafShape& shape) {
    return shape.LastPoint >= 2 ? shape.LastPoint - 1 : 0;
}

}  // namespace vimble
