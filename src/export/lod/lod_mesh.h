#pragma once
// A lighter level of detail as triangle meshes in memory, in the model's
// own axes (Z up), for the writers to turn into their formats: every
// corner with its normal, the direction its texture's U grows in (for the
// bark's normal map) and its texture coordinates (V up), as the full model
// has them.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "export/mesh/mesh_source.h"
#include "export/mesh/outline_triangles.h"
#include "export/mesh/wood_texture.h"
#include "export/wind/wind_channels.h"
#include "grow/segment.h"

namespace vimble {

struct LodVertex {
    TPoint3D position;
    std::array<float, 3> normal{};
    std::array<float, 3> tangent{};
    std::array<float, 2> uv{};
};

// The wind of a vertex of a lighter level (lod_wind.h): what is its own,
// and the branch or leaf whose phase, depth and pivots it shares, which are
// kept once for all its vertices (a level may have millions).
struct LodWindVertex {
    float sway = 0;
    float flutter = 0;
    uint32_t source = 0;  // in LodMesh::wind_sources
};

struct LodWindSource {
    float phase = 0;
    float depth = 0;
    TPoint3D pivot;
    TPoint3D parent_pivot;
};

struct LodMesh {
    std::vector<LodVertex> vertices;
    std::vector<uint32_t> indices;  // three a triangle, wound counter-clockwise from outside
    // With wind data, one a vertex, and what they share; both empty without.
    std::vector<LodWindVertex> wind;
    std::vector<LodWindSource> wind_sources;

    // The whole wind of vertex `i` of a mesh with wind data.
    WindVertex windOf(std::size_t i) const {
        const LodWindVertex& v = wind[i];
        const LodWindSource& s = wind_sources[v.source];
        WindVertex w;
        w.channels = {v.sway, s.phase, s.depth, v.flutter};
        w.pivot = s.pivot;
        w.parent_pivot = s.parent_pivot;
        return w;
    }

    int64_t triangles() const { return static_cast<int64_t>(indices.size() / 3); }
    bool empty() const { return indices.empty(); }
};

// Adds a branch as the full model meshes one: every ring with its seam
// column, then each cap that is asked for on copies of its ring's corners
// with the cap's normal and texture. `texture` is reused.
void appendTube(const WoodBranch& branch, bool start_cap, bool end_cap, WoodTexture& texture,
                LodMesh& wood);

// Adds a leaf of `points` with their texture coordinates: the outline's
// `triangles` (outlineTriangles) over them, all its corners with the normal
// of its outline.
void appendLeaf(std::span<const TPoint3D> points, std::span<const std::array<double, 2>> uv,
                std::span<const OutlineTriangle> triangles, LodMesh& leaves);

}  // namespace vimble
