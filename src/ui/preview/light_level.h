#pragma once
// What the shaded preview draws of a large tree while its view moves and
// while the wind blows: a level of detail made by the rules of export/lod/
// (fewer sides and rings where branches are thin or straight, the branches
// that show least folded into their parents, leaves merged in cubes) from
// the tree's skeleton, kept to a fixed number of triangles. A software
// renderer draws a picture of that many at 1000 x 700 some thirty times a
// second, whatever the tree; the full tree takes it a quarter of a second.
//
// The level is made here rather than taken from the model's levels because
// the preview needs a budget of its own, and the wind of every corner: each
// ring's from the branch and segment it sits on, each merged leaf's from
// the leaf of the full model that it is turned as. Standard C++ only.

#include <cstdint>
#include <span>
#include <vector>

#include "export/lod/lod_skeleton.h"
#include "export/mesh/leaf_placement.h"
#include "export/mesh/tree_mesh.h"
#include "export/wind/tree_wind.h"
#include "grow/segment.h"
#include "ui/preview/preview_wind.h"

namespace vimble::ui {

// The most triangles of the level's wood and of its leaves.
inline constexpr int64_t kLightWoodTriangles = 40'000;
inline constexpr int64_t kLightLeafTriangles = 40'000;

struct LightLevel {
    Mesh wood;    // wound counter-clockwise seen from outside the tubes
    Mesh leaves;  // the lighter level's leaf outline or card, as leaf_merging.h says
    // With wind data: one a corner of each, as the meshes have them.
    std::vector<WindAttributes> wood_wind;
    std::vector<WindAttributes> leaf_wind;
};

// The light level of the tree whose skeleton (buildLodSkeleton) is
// `skeleton`. With `wind`, its wind data too, which needs `anchors`: where
// each of the skeleton's leaves grows (TreeWindData::anchors).
LightLevel buildLightLevel(const SegmentList& segments, const LodSkeleton& skeleton,
                           const TreeWind* wind = nullptr,
                           std::span<const LeafAnchor> anchors = {});

}  // namespace vimble::ui
