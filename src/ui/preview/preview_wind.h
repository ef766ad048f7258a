#pragma once
// The wind data the preview animates a tree with: for every corner of its
// meshes the four channels a planted glb file carries in COLOR_0 (sway,
// phase, depth and flutter, in the file's own 8 bits) and the point its
// branch or leaf turns about (_PIVOT), worked out by export/wind/ from the
// same walk of the tree the meshes come from. The parent's pivot is left
// out: the shader the preview runs, docs/wind.md's starter shader, turns a
// branch about its own pivot only. Standard C++ only.

#include <array>
#include <cstdint>
#include <vector>

#include "export/mesh/leaf_placement.h"
#include "export/plant_options.h"
#include "export/wind/tree_wind.h"
#include "export/wind/wind_channels.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble::ui {

// What the vertex shader reads beside a corner: 16 bytes.
struct WindAttributes {
    std::array<uint8_t, 4> rgba{};  // sway, phase, depth, flutter
    std::array<float, 3> pivot{};
};
static_assert(sizeof(WindAttributes) == 16);

WindAttributes windAttributesOf(const WindVertex& wind);

// The wind of a tree's meshes as buildTreeMesh lays them out, corner for
// corner, and where every leaf grows, in the order of the leaves.
struct TreeWindData {
    std::vector<WindAttributes> wood;
    std::vector<WindAttributes> leaves;
    std::vector<LeafAnchor> anchors;
};

// The wind of the tree that buildTreeMesh(segments, levels, shapes, rnd,
// form) meshes; `wind` is the tree's (made from the same segments and
// levels). Throws as the meshing does.
TreeWindData treeWindData(const SegmentList& segments, const LevelList& levels,
                          const LeafShapes& shapes, const Random& rnd, LeafForm form,
                          const TreeWind& wind);

}  // namespace vimble::ui
