#pragma once
// Everything the shaded preview draws a tree from, made away from the
// window's thread: the meshes, the light level drawn while the view moves
// (light_level.h), the wind data when asked for, how each mesh is cut into
// buffers, the ground grid, the depth the camera must reach and the leaf
// picture with its mipmaps. Only copying it into the graphics card is left
// to the window. Standard C++ only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/mesh/tree_mesh.h"
#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"
#include "ui/preview/picture_mips.h"
#include "ui/preview/preview_grid.h"
#include "ui/preview/preview_wind.h"

namespace vimble::ui {

// A tree of more triangles than this gets a light level for a moving view:
// a software renderer draws a tree of millions of triangles a few times a
// second, too slow to follow a drag.
inline constexpr std::size_t kLightAboveTriangles = 400'000;

// A run of a mesh's triangles, [first_index, first_index + index_count) of
// its indices, whose corners all lie in [first_vertex, first_vertex +
// vertex_count): it goes into buffers of its own. A software renderer
// takes a millisecond or more a megabyte to make a buffer, so a part is
// kept to kPartBytes of corners and as many of indices.
struct MeshPart {
    std::size_t first_index = 0;
    std::size_t index_count = 0;
    std::size_t first_vertex = 0;
    std::size_t vertex_count = 0;
};
inline constexpr std::size_t kPartBytes = std::size_t{4} << 20;

// The parts of `mesh` in the order of its triangles, each as long as the
// limit allows; a single triangle whose corners lie farther apart than the
// limit is a part of its own. Every index must name a corner of the mesh.
std::vector<MeshPart> splitMesh(const Mesh& mesh, std::size_t max_bytes = kPartBytes);

struct PreparedTree {
    TreeMesh mesh;
    // The light level, made when the tree is grown and passes
    // kLightAboveTriangles.
    bool has_light = false;
    Mesh light_wood;
    Mesh light_leaves;
    // The wind data of the meshes the wind moves, a corner each: those of
    // the light level where there is one (the full tree is never drawn in
    // the wind then), else the full meshes'. Empty without.
    bool has_wind = false;
    struct Wind {
        std::vector<WindAttributes> wood, leaves, light_wood, light_leaves;
    } wind;
    struct Parts {
        std::vector<MeshPart> wood, leaves, light_wood, light_leaves;
    } parts;
    GroundGrid grid;
    double reach = 1;
    // The picture of mesh.leaf_outline; no levels when the tree has no leaves.
    MipPictures leaf_picture;
};

// Takes meshes made already over and makes the rest, without a light level
// or wind data. Safe on any thread.
PreparedTree prepareTree(TreeMesh mesh);

// Meshes the grown tree as buildTreeMesh(segments, levels, shapes, rnd,
// form) does, makes its light level when it is large, and its wind data
// when `with_wind`, side by side, then the rest. Safe on any thread; throws
// as buildTreeMesh does.
PreparedTree prepareTree(const SegmentList& segments, const LevelList& levels,
                         const LeafShapes& shapes, const Random& rnd, LeafForm form,
                         bool with_wind);

// The bark's pictures with their mipmaps: the same for every tree.
struct BarkMips {
    MipPictures colour;
    MipPictures normal;
};
BarkMips prepareBark();

}  // namespace vimble::ui
