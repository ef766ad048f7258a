#pragma once
// One glb file of a whole forest, built from the glb files of its variants:
// each variant's meshes, materials, pictures and the rest are carried over
// as its file has them, renumbered, and its trees are placed as instances
// of them. Whatever a variant's file holds beyond what the forest changes
// (levels of detail, extra vertex attributes, extras) comes along as it is.
//
// The file has one scene "Scene" whose root node "Forest" holds, with
// instancing on the GPU (EXT_mesh_gpu_instancing, which the file then
// requires), one node per variant ("oak_v1") over a copy of that variant's
// nodes, every node with a mesh carrying the TRANSLATION, ROTATION and SCALE
// of all the variant's trees. With plain nodes, for readers without the
// extension, it holds one node per tree ("oak_7") placed by its own
// translation, rotation and scale, over a copy of its variant's nodes that
// use that variant's meshes: every mesh is still stored once.
//
// Pictures of equal bytes are stored once, and so are samplers, textures
// and materials that are the same after renumbering: the variants of one
// species share their bark and leaf.

#include <array>
#include <string>
#include <vector>

#include "export/forest/glb_reader.h"
#include "tree/safe_file.h"

namespace vimble::forest {

enum class ForestInstancing {
    kGpu,    // EXT_mesh_gpu_instancing: one node per variant mesh, instanced
    kNodes,  // a node per tree, the meshes shared
};

// Where one tree stands, in glTF's axes: a turn about +Y (a unit quaternion
// x, y, z, w), then a scale the same on every axis, then the translation.
struct TreeTransform {
    std::array<float, 3> translation{};
    std::array<float, 4> rotation{0, 0, 0, 1};
    float scale = 1;
};

// The transform of a tree turned `turn` radians about +Y, scaled `scale`
// and standing at (x, 0, z).
TreeTransform treeTransform(double x, double z, double turn, double scale);

struct ForestVariant {
    const GlbReader* glb = nullptr;
    std::string name;                  // "oak_v1"
    std::string tree_name;             // "oak": its trees are "oak_1", "oak_2", ...
    std::vector<TreeTransform> trees;  // at least one
};

// The extensions a variant's file may use: those whose references the
// forest knows how to renumber. Any other is refused with an Error, as the
// forest would break what it does not understand.
bool composableExtension(std::string_view name);

// Writes the forest into `out` (not committed). Tree numbers of the plain
// nodes count on across the variants of one tree name. Throws Error for a
// variant's file the forest cannot carry over and for a forest beyond the
// 4 GiB of a glb file.
void composeForest(SafeFileWriter& out, const std::vector<ForestVariant>& variants,
                   ForestInstancing instancing);

}  // namespace vimble::forest
