#include "export/mesh/tree_mesh.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <span>

#include "export/mesh/branch_walk.h"
#include "export/mesh/leaf_texture_box.h"
#include "export/mesh/mesh_source.h"
#include "export/mesh/outline_triangles.h"
#include "export/mesh/wood_texture.h"
#include "export/pictures/model_pictures.h"
#include "tree/error.h"

namespace vimble {

namespace {

using Triangle = OutlineTriangle;

// Corners must stay within what a 32-bit index can number.
void checkIndexRoom(std::size_t corners) {
    if (corners > std::numeric_limits<uint32_t>::max())
        throw Error(
            "Too many corners for the shaded preview: more than the 4294967295 its "
            "32-bit indices can number");
}

std::array<float, 3> toFloats(const TPoint3D& p) {
    return {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
}

// Takes the branches and leaves of the mesh source and lays them out for the
// graphics card: corners with their normals and texture coordinates, faces
// cut into triangles.
class TreeMeshBuilder final : public MeshVisitor {
  public:
    TreeMeshBuilder(TreeMesh& mesh, const TLeafShape* leaf_shape) : mesh_(mesh) {
        if (!leaf_shape)
            return;
        leaf_points_ = leaf_shape->LastPoint + 1;
        leaf_triangles_ = outlineTriangles(*leaf_shape);
        // The models' leaf texture coordinates: the outline on its picture.
        const auto uv = outlineTexCoords(*leaf_shape);
        for (std::size_t j = 0; j < uv.size(); ++j)
            leaf_uv_[j] = {static_cast<float>(uv[j][0]), static_cast<float>(uv[j][1])};
    }

    // As the models have it: every ring with its seam column, then each cap
    // on copies of its ring's corners with the cap's normal and its own
    // texture coordinates.
    void woodBranch(const WoodBranch& b) override {
        Mesh& wood = mesh_.wood;
        wood.polygons += static_cast<int64_t>(b.faces.size());
        if (b.sides <= 0)
            return;
        woodTextureOf(b, texture_);
        const auto first = static_cast<uint32_t>(wood.vertices.size());
        const auto sides = static_cast<std::size_t>(b.sides);
        auto vertex = [](const TPoint3D& p, const TPoint3D& n, const TexCoord& t) {
            MeshVertex v;
            v.position = toFloats(p);
            v.normal = toFloats(n);
            v.uv = {static_cast<float>(t.u), static_cast<float>(t.v)};
            return v;
        };
        for (int64_t r = 0; r < b.segment_count; ++r)
            for (int i = 0; i <= b.sides; ++i) {
                const std::size_t k =
                    static_cast<std::size_t>(r) * sides + static_cast<std::size_t>(i) % sides;
                wood.vertices.push_back(
                    vertex(b.corners[k], b.outward[k], texture_.at(r, i, b.sides)));
            }
        mesh_.tubes.push_back(
            {first, static_cast<uint32_t>(b.sides), static_cast<uint32_t>(b.segment_count)});
        const uint32_t columns = static_cast<uint32_t>(sides) + 1;
        bool start = true;
        for (const BranchFace& f : b.faces) {
            const std::span<const int32_t> c = b.cornersOf(f);
            if (f.cap) {
                // A fan over the cap's own copies of its corners.
                const auto cap_first = static_cast<uint32_t>(wood.vertices.size());
                const TPoint3D& normal = start ? b.start_normal : b.end_normal;
                const std::vector<TexCoord>& tex = start ? texture_.start_cap : texture_.end_cap;
                start = false;
                for (int32_t corner : c) {
                    const auto k = static_cast<std::size_t>(corner);
                    wood.vertices.push_back(vertex(b.corners[k], normal, tex[k % sides]));
                }
                for (uint32_t k = 1; k + 1 < c.size(); ++k)
                    wood.indices.insert(wood.indices.end(),
                                        {cap_first, cap_first + k, cap_first + k + 1});
                continue;
            }
            // A side face, its last column on the ring's seam.
            const SeamQuad q = seamQuadOf(c[0], b.sides);
            const uint32_t near =
                first + static_cast<uint32_t>(q.ring) * columns + static_cast<uint32_t>(q.column);
            const uint32_t quad[4] = {near, near + 1, near + columns + 1, near + columns};
            // A tube of one side has no side that covers anything.
            if (b.sides >= 2)
                wood.indices.insert(wood.indices.end(),
                                    {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]});
        }
    }

    void leaf(std::span<const TPoint3D> points) override {
        assert(static_cast<int>(points.size()) == leaf_points_);
        Mesh& leaves = mesh_.leaves;
        const std::size_t first = leaves.vertices.size();
        checkIndexRoom(first + points.size());
        const std::array<float, 3> normal = toFloats(LeafNormal(points));
        for (std::size_t j = 0; j < points.size(); ++j) {
            MeshVertex v;
            v.position = toFloats(points[j]);
            v.normal = normal;
            v.uv = leaf_uv_[j];
            leaves.vertices.push_back(v);
        }
        const auto base = static_cast<uint32_t>(first);
        for (const Triangle& t : leaf_triangles_)
            for (int corner : t)
                leaves.indices.push_back(base + static_cast<uint32_t>(corner));
        ++leaves.polygons;
    }

  private:
    TreeMesh& mesh_;
    WoodTexture texture_;
    int leaf_points_ = 0;
    std::vector<Triangle> leaf_triangles_;
    std::array<std::array<float, 2>, kLeafSlots> leaf_uv_{};
};

}  // namespace

TreeMesh buildTreeMesh(const SegmentList& segments, const LevelList& levels,
                       const LeafShapes& shapes, Random rnd) {
    return buildTreeMesh(segments, levels, shapes, rnd, LeafForm::kOutline);
}

TreeMesh buildTreeMesh(const SegmentList& segments, const LevelList& levels,
                       const LeafShapes& own_shapes, Random rnd, LeafForm form) {
    TreeMesh mesh;
    if (segments.size() <= kFirstMeshedSegment)
        return mesh;
    if (const TLeafShape* own = treeLeafShape(levels, own_shapes))
        mesh.leaf_outline = *own;
    const LeafShapes shapes = leafShapesFor(levels, own_shapes, form);
    // Throws as the export does for deleted levels and a bad leaf type.
    MeshSource source(segments, levels, shapes, rnd);
    const auto wood_corners = static_cast<std::size_t>(
        source.woodVertexCount() + source.seamCorners() + 2 * source.capCorners());
    checkIndexRoom(wood_corners);
    mesh.wood.vertices.reserve(wood_corners);
    // Two triangles per side face and s - 2 per cap never come to more than
    // two per corner.
    mesh.wood.indices.reserve(6 * wood_corners);
    const TLeafShape* leaf_shape = nullptr;
    if (source.hasLeaves()) {
        leaf_shape = &shapes[static_cast<std::size_t>(levels[0].LeafType)];
        mesh.leaf_points = source.leafPoints();
    }
    TreeMeshBuilder builder(mesh, leaf_shape);
    source.walk(kWoodCorners | kWoodFaces | kLeaves, builder);
    assert(mesh.wood.polygons == source.woodFaceCount());
    assert(mesh.leaves.polygons == source.leafTotal());
    return mesh;
}

}  // namespace vimble
