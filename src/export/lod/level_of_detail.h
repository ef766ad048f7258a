#pragma once
// The lighter levels of detail of one tree, made from its skeleton.
//
// Level k is made for a tree kLevelLargestPixels[k] pixels large on the
// screen, with the rules of branch_reduction.h and leaf_merging.h applied
// at the size one pixel has there. It may have kLevelTriangleShare[k] of
// the full model's triangles, split between wood and leaves as the full
// model splits them (what one part does not need goes to the other). Each
// part then gives up detail in the order that costs the outline least:
// the wood folds ever thicker branches (none at first); then meshoptimizer
// simplifies it within about a pixel; then the rules are applied as for a
// smaller tree, a pixel a quarter larger each time. The leaves are merged
// in ever larger cubes. The levels do not depend on one another, and each
// is the same whatever else the file holds.

#include <cstdint>
#include <vector>

#include "export/lod/lod_mesh.h"
#include "export/lod/lod_skeleton.h"
#include "export/mesh/plant_workers.h"
#include "export/plant_options.h"
#include "export/wind/tree_wind.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

struct LevelOfDetail {
    LodMesh wood;
    LodMesh leaves;
    double pixel = 0;         // model units of the pixel the wood's rules kept to
    double leaf_cube = 0;     // the side of the cubes the leaves were merged in
    bool simplified = false;  // meshoptimizer took the wood further
};

// The triangles of the full model (level 0) as the glb file has them.
int64_t fullModelTriangles(const LodSkeleton& skeleton);

// Level `level` (1 .. kMaxLevelsOfDetail - 1) of the skeleton's tree, whose
// full model has `full_triangles`. With `wind` (the tree's), the meshes
// carry every vertex's wind (lod_wind.h), which needs the skeleton's leaf
// places; the meshes themselves are the same either way.
LevelOfDetail buildLevelOfDetail(const SegmentList& segments, const LodSkeleton& skeleton,
                                 int level, int64_t full_triangles, const TreeWind* wind = nullptr);

// Levels 1 .. count - 1 of the tree as a plant with `options.leaves` meshes
// it from `rnd` (which is not changed), made side by side on up to
// `workers` threads; the meshes do not depend on how many. With `wind`,
// their wind data too. Throws as the meshing does.
std::vector<LevelOfDetail> buildLevelsOfDetail(const SegmentList& segments, const LevelList& levels,
                                               const LeafShapes& shapes, const Random& rnd,
                                               LeafForm leaves, int count,
                                               unsigned workers = kMachineWorkers,
                                               const TreeWind* wind = nullptr);

}  // namespace vimble
