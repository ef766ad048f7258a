#include "export/tree_mesh.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <span>

#include "export/branch_walk.h"
#include "export/mesh_source.h"
#include "tree/error.h"

namespace vimble {

namespace {

using Triangle = std::array<int, 3>;

// Corners must stay within what a 32-bit index can number.
void checkIndexRoom(std::size_t corners) {
    if (corners > std::numeric_limits<uint32_t>::max())
        throw Error(
            "Too many corners for the shaded preview: more than the 4294967295 its "
            "32-bit indices can number");
}

double cross2(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// Triangles of a leaf outline, as corner numbers of the outline. Every leaf
// of an export has the same outline, so this is worked out once. A user leaf
// can be concave, where a fan from the first corner would cover ground
// outside the leaf; the ears are clipped instead. An outline without area
// (fewer than three points, or all on one line) has no triangles, and one
// that crosses itself, where no ear can be found, is finished as a fan.
std::vector<Triangle> outlineTriangles(const TLeafShape& shape) {
    const int n = shape.LastPoint + 1;
    std::vector<Triangle> triangles;
    if (n < 3)
        return triangles;
    auto x = [&](int i) { return static_cast<double>(shape.X[static_cast<std::size_t>(i)]); };
    auto y = [&](int i) { return static_cast<double>(shape.Y[static_cast<std::size_t>(i)]); };
    double twice_area = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        twice_area += cross2(x(i), y(i), x(j), y(j));
    }
    if (twice_area == 0)
        return triangles;
    const double turn = twice_area > 0 ? 1 : -1;  // the outline's own sense of turning

    std::vector<int> open;
    for (int i = 0; i < n; ++i)
        open.push_back(i);
    auto inside = [&](int p, int a, int b, int c) {
        const double d1 = turn * cross2(x(b) - x(a), y(b) - y(a), x(p) - x(a), y(p) - y(a));
        const double d2 = turn * cross2(x(c) - x(b), y(c) - y(b), x(p) - x(b), y(p) - y(b));
        const double d3 = turn * cross2(x(a) - x(c), y(a) - y(c), x(p) - x(c), y(p) - y(c));
        return d1 >= 0 && d2 >= 0 && d3 >= 0;
    };
    while (open.size() > 3) {
        const std::size_t m = open.size();
        bool clipped = false;
        for (std::size_t k = 0; k < m && !clipped; ++k) {
            const int a = open[(k + m - 1) % m];
            const int b = open[k];
            const int c = open[(k + 1) % m];
            if (turn * cross2(x(b) - x(a), y(b) - y(a), x(c) - x(b), y(c) - y(b)) <= 0)
                continue;  // not a convex corner
            bool empty = true;
            for (int p : open)
                if (p != a && p != b && p != c && inside(p, a, b, c))
                    empty = false;
            if (!empty)
                continue;
            triangles.push_back({a, b, c});
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
            clipped = true;
        }
        if (!clipped) {
            for (std::size_t k = 1; k + 1 < open.size(); ++k)
                triangles.push_back({open[0], open[k], open[k + 1]});
            return triangles;
        }
    }
    triangles.push_back({open[0], open[1], open[2]});
    return triangles;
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
        for (int j = 0; j < leaf_points_; ++j) {
            // The model file's shared leaf texture vertices: the angle
            // j / (m + 1) in radians.
            const double angle = static_cast<double>(j) / leaf_points_;
            leaf_uv_[static_cast<std::size_t>(j)] = {static_cast<float>(std::cos(angle)),
                                                     static_cast<float>(std::sin(angle))};
        }
    }

    void woodBranch(const WoodBranch& b) override {
        Mesh& wood = mesh_.wood;
        assert(static_cast<std::size_t>(b.base) == wood.vertices.size());
        const auto first = static_cast<uint32_t>(wood.vertices.size());
        for (std::size_t k = 0; k < b.corners.size(); ++k) {
            MeshVertex v;
            v.position = toFloats(b.corners[k]);
            v.normal = toFloats(b.outward[k]);
            v.uv = {static_cast<float>(b.tex[k].u), static_cast<float>(b.tex[k].v)};
            wood.vertices.push_back(v);
        }
        if (b.sides > 0)
            mesh_.tubes.push_back(
                {first, static_cast<uint32_t>(b.sides), static_cast<uint32_t>(b.segment_count)});
        for (const BranchFace& f : b.faces) {
            ++wood.polygons;
            // A fan: the caps are convex rings and the sides quadrilaterals.
            const std::span<const int32_t> c = b.cornersOf(f);
            for (std::size_t k = 1; k + 1 < c.size(); ++k)
                for (int32_t corner : {c[0], c[k], c[k + 1]})
                    wood.indices.push_back(first + static_cast<uint32_t>(corner));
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
    int leaf_points_ = 0;
    std::vector<Triangle> leaf_triangles_;
    std::array<std::array<float, 2>, kLeafSlots> leaf_uv_{};
};

}  // namespace

TreeMesh buildTreeMesh(const SegmentList& segments, const LevelList& levels,
                       const LeafShapes& shapes, Random rnd) {
    TreeMesh mesh;
    if (segments.size() <= kFirstMeshedSegment)
        return mesh;
    // Throws as the export does for deleted levels and a bad leaf type.
    MeshSource source(segments, levels, shapes, rnd);
    const auto wood_corners = static_cast<std::size_t>(source.woodVertexCount());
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
    source.walk(kWoodCorners | kWoodTex | kWoodFaces | kLeaves, builder);
    assert(mesh.wood.polygons == source.woodFaceCount());
    assert(mesh.leaves.polygons == source.leafTotal());
    return mesh;
}

std::vector<uint32_t> lightWoodIndices(const TreeMesh& mesh, uint32_t ring_step) {
    assert(ring_step >= 1);
    std::vector<uint32_t> indices;
    std::vector<uint32_t> rings;
    std::vector<uint32_t> corners;
    for (const Tube& tube : mesh.tubes) {
        if (tube.rings < 2)
            continue;
        rings.clear();
        for (uint32_t r = 0; r + 1 < tube.rings; r += ring_step)
            rings.push_back(r);
        rings.push_back(tube.rings - 1);
        // A triangle is the least a tube can be: six sides and more are
        // halved, fewer kept.
        const uint32_t side_step = tube.sides >= 6 ? 2 : 1;
        corners.clear();
        for (uint32_t c = 0; c < tube.sides; c += side_step)
            corners.push_back(c);
        for (std::size_t k = 0; k + 1 < rings.size(); ++k) {
            const uint32_t near_ring = tube.first + rings[k] * tube.sides;
            const uint32_t far_ring = tube.first + rings[k + 1] * tube.sides;
            for (std::size_t j = 0; j < corners.size(); ++j) {
                const uint32_t c0 = corners[j];
                const uint32_t c1 = corners[(j + 1) % corners.size()];
                // As a side face of the full tube: a, b around the ring, on
                // to the next ring and back, cut along a - c.
                indices.insert(indices.end(), {near_ring + c0, near_ring + c1, far_ring + c1,
                                               near_ring + c0, far_ring + c1, far_ring + c0});
            }
        }
    }
    return indices;
}

std::vector<uint32_t> lightLeafIndices(const TreeMesh& mesh, uint32_t leaf_step) {
    assert(leaf_step >= 1);
    std::vector<uint32_t> indices;
    const Mesh& leaves = mesh.leaves;
    if (leaves.polygons == 0)
        return indices;
    // Every leaf has the same number of triangles, in leaf order.
    const std::size_t per_leaf = leaves.indices.size() / static_cast<std::size_t>(leaves.polygons);
    if (per_leaf == 0)
        return indices;
    for (std::size_t at = 0; at < leaves.indices.size(); at += per_leaf * leaf_step)
        indices.insert(indices.end(), leaves.indices.begin() + static_cast<std::ptrdiff_t>(at),
                       leaves.indices.begin() + static_cast<std::ptrdiff_t>(at + per_leaf));
    return indices;
}

Mesh compactMesh(const Mesh& from, const std::vector<uint32_t>& indices) {
    constexpr uint32_t kUnused = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> moved_to(from.vertices.size(), kUnused);
    Mesh to;
    to.indices.reserve(indices.size());
    for (uint32_t i : indices) {
        assert(i < from.vertices.size());
        if (moved_to[i] == kUnused) {
            moved_to[i] = static_cast<uint32_t>(to.vertices.size());
            to.vertices.push_back(from.vertices[i]);
        }
        to.indices.push_back(moved_to[i]);
    }
    return to;
}

}  // namespace vimble
