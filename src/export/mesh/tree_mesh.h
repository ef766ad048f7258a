#pragma once
// The planted tree as triangle meshes in memory, for drawing it shaded: the
// wood tubes and the leaves exactly as Plant writes them, with a normal and
// texture coordinates at every corner and 32-bit triangle indices.
//
// The rows come from the same meshing passes the model file is written from,
// drawing the ring noise and the leaf places from the generator in the same
// order, so a mesh built from a copy of the program's generator is the model
// the next Plant writes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

// One corner as the graphics card takes it: eight floats, no padding.
struct MeshVertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};
};
static_assert(sizeof(MeshVertex) == 8 * sizeof(float));

struct Mesh {
    std::vector<MeshVertex> vertices;
    // Three per triangle. 32 bits, since a grown tree passes 65,535 corners
    // long before it is a tree.
    std::vector<uint32_t> indices;
    // Polygons of the model file before they were cut into triangles.
    int64_t polygons = 0;

    std::size_t triangleCount() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
};

// One branch's tube in the wood mesh: `rings` rings of `sides` corners and
// a seam column each (sides + 1 corners, the last where the first is, for
// the texture's wrap) from corner `first` on.
struct Tube {
    uint32_t first = 0;
    uint32_t sides = 0;
    uint32_t rings = 0;
};

struct TreeMesh {
    // As the glTF file has it: each branch's rings with their seam columns
    // in the order of the model's wood vertices, a normal pointing away
    // from the segment the ring sits on, then its two caps on copies of
    // the ring corners with the caps' normals; the texture coordinates of
    // wood_texture.h.
    Mesh wood;
    // The branches with corners, in the order of the wood.
    std::vector<Tube> tubes;
    // Every leaf has its own LastPoint + 1 corners in the order Plant writes
    // them; all corners of a leaf share the normal of its outline. A leaf of
    // fewer than three points has corners but no triangles.
    Mesh leaves;
    int leaf_points = 0;  // corners of every leaf; 0 when the tree has none
    // The tree's own leaf outline, which its leaf picture is painted from
    // (makeLeafPicture); as cards the leaves are its box.
    TLeafShape leaf_outline;
};

// Meshes the grown tree. `rnd` is taken by value: the caller hands over a
// copy of the program's generator so that the mesh shows what Plant, drawing
// from the original afterwards, writes. A list holding only the root stub,
// or nothing, gives empty meshes. Throws Error as the export does: for a
// tree whose levels were deleted, for a leaf step that cannot be formed, for
// counts that overflow; and when a mesh has more corners than 32-bit indices
// can number.
TreeMesh buildTreeMesh(const SegmentList& segments, const LevelList& levels,
                       const LeafShapes& shapes, Random rnd);
// The same with the leaves in `form`, as a plant with that form writes them.
TreeMesh buildTreeMesh(const SegmentList& segments, const LevelList& levels,
                       const LeafShapes& shapes, Random rnd, LeafForm form);

}  // namespace vimble
