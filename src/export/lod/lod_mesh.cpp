/*
 * Appends tubes of wood and single leaves to a growing triangle mesh, whose indices count from the
 * mesh's first corner. Each append takes the current corner count as its base, after checking that
 * the new corners still fit, then pushes corners and the triangles that refer to them. Positions
 * stay in double precision, while normals, tangents and texture coordinates are narrowed to float.
 * Wind data is not touched here, so a caller that wants it must add it for the corners just
 * appended.
 */
#include "export/lod/lod_mesh.h"

#include <cassert>
#include <limits>

#include "tree/error.h"

namespace vimble {

namespace {

std::array<float, 3> toFloats(const TPoint3D& p) {
    return {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
}

std::array<float, 2> toFloats(const TexCoord& t) {
    return {static_cast<float>(t.u), static_cast<float>(t.v)};
}

// A mesh's corners are numbered in 32 bits.
uint32_t nextCorner(const LodMesh& mesh, std::size_t adding) {
    if (mesh.vertices.size() + adding > std::numeric_limits<uint32_t>::max())
        throw Error(
            "Too many corners for a level of detail: more than the 4294967295 its 32-bit "
            "indices can number");
    return static_cast<uint32_t>(mesh.vertices.size());
}

}  // namespace

void appendTube(const WoodBranch& b, bool start_cap, bool end_cap, WoodTexture& texture,
                LodMesh& wood) {
    // Zero sides would divide by zero in the seam's modulo, and zero rings would wrap the unsigned
    // rings - 1 of the end cap.
    assert(b.sides > 0 && b.segment_count > 0);
    woodTextureOf(b, texture);
    const auto sides = static_cast<std::size_t>(b.sides);
    const auto rings = static_cast<std::size_t>(b.segment_count);
    const uint32_t columns = static_cast<uint32_t>(sides) + 1;
    // Counts both caps whether or not they are asked for, so the check is an upper bound: 5 sides
    // and 3 rings give 3 * 6 + 2 * 5 = 28. It comes before the first push, so a throw leaves the
    // mesh as it was.
    const uint32_t first = nextCorner(wood, rings * columns + 2 * sides);
    for (std::size_t r = 0; r < rings; ++r)
        for (std::size_t i = 0; i <= sides; ++i) {
            // The last column wraps to corner 0 for its position but keeps its own i for the
            // texture, so the picture does not run backwards across the seam.
            const std::size_t k = r * sides + i % sides;
            wood.vertices.push_back(
                {b.corners[k], toFloats(b.outward[k]),
                 toFloats(ringTangentOf(b, k, texture.start_cap_tangent)),
                 toFloats(texture.at(static_cast<int64_t>(r), static_cast<int>(i), b.sides))});
        }
    // The side faces as the full model's: from column i of ring r to column
    // i + 1 and on to the next ring, cut along the first diagonal.
    for (uint32_t r = 0; r + 1 < rings; ++r)
        for (uint32_t i = 0; i < sides; ++i) {
            // With 5 sides (6 columns) and first 0, ring 1 and column 2 give near 8: triangles 8,
            // 9, 15 and 8, 15, 14.
            const uint32_t near = first + r * columns + i;
            wood.indices.insert(wood.indices.end(), {near, near + 1, near + columns + 1, near,
                                                     near + columns + 1, near + columns});
        }
    if (sides < 3)
        return;
    // The start cap runs round its ring backwards, the end cap forwards, so
    // both face out of the tube.
    for (const bool start : {true, false}) {
        if (!(start ? start_cap : end_cap))
            continue;
        const std::size_t ring = start ? 0 : rings - 1;
        const auto normal = toFloats(start ? b.start_normal : b.end_normal);
        const auto tangent = toFloats(start ? texture.start_cap_tangent : texture.end_cap_tangent);
        const std::vector<TexCoord>& tex = start ? texture.start_cap : texture.end_cap;
        // Read afresh for each cap, since the start cap's corners move the end cap's base.
        const auto cap_first = static_cast<uint32_t>(wood.vertices.size());
        for (std::size_t j = 0; j < sides; ++j) {
            const std::size_t c = start ? sides - 1 - j : j;
            wood.vertices.push_back(
                {b.corners[ring * sides + c], normal, tangent, toFloats(tex[c])});
        }
        // A fan from the cap's first corner, sides - 2 triangles: 5 sides give 0 1 2, 0 2 3 and 0
        // 3 4.
        for (uint32_t j = 1; j + 1 < sides; ++j)
            wood.indices.insert(wood.indices.end(), {cap_first, cap_first + j, cap_first + j + 1});
    }
}

void appendLeaf(std::span<const TPoint3D> points, std::span<const std::array<double, 2>> uv,
                std::span<const OutlineTriangle> triangles, LodMesh& leaves) {
    assert(points.size() == uv.size());
    const uint32_t first = nextCorner(leaves, points.size());
    const auto normal = toFloats(LeafNormal(points));
    // The tangent stays zero for leaves.
    for (std::size_t j = 0; j < points.size(); ++j)
        leaves.vertices.push_back(
            {points[j], normal, {}, {static_cast<float>(uv[j][0]), static_cast<float>(uv[j][1])}});
    for (const OutlineTriangle& t : triangles)
        for (const int corner : t) {
            assert(corner >= 0 && static_cast<std::size_t>(corner) < points.size());
            leaves.indices.push_back(first + static_cast<uint32_t>(corner));
        }
}

}  // namespace vimble
