#include "export/lod/mesh_simplify.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

namespace vimble {

namespace {

// The corners' positions in floats, as meshoptimizer takes them, from the
// first corner so that a tree far from the origin keeps its precision.
std::vector<float> floatPositions(const LodMesh& mesh) {
    std::vector<float> out;
    out.reserve(mesh.vertices.size() * 3);
    if (mesh.vertices.empty())
        return out;
    const TPoint3D& o = mesh.vertices.front().position;
    for (const LodVertex& v : mesh.vertices) {
        out.push_back(static_cast<float>(v.position.X - o.X));
        out.push_back(static_cast<float>(v.position.Y - o.Y));
        out.push_back(static_cast<float>(v.position.Z - o.Z));
    }
    return out;
}

std::size_t targetIndices(int64_t target) {
    return static_cast<std::size_t>(std::max<int64_t>(target, 0)) * 3;
}

}  // namespace

bool simplifyMesh(LodMesh& mesh, int64_t target, double error) {
    if (mesh.triangles() <= target)
        return true;
    const std::vector<float> positions = floatPositions(mesh);
    const float scale =
        meshopt_simplifyScale(positions.data(), mesh.vertices.size(), 3 * sizeof(float));
    if (!(scale > 0))
        return false;
    std::vector<uint32_t> out(mesh.indices.size());
    const std::size_t kept =
        meshopt_simplify(out.data(), mesh.indices.data(), mesh.indices.size(), positions.data(),
                         mesh.vertices.size(), 3 * sizeof(float), targetIndices(target),
                         static_cast<float>(error / scale), meshopt_SimplifyLockBorder, nullptr);
    out.resize(kept);
    mesh.indices.swap(out);
    return mesh.triangles() <= target;
}

void simplifyMeshSloppy(LodMesh& mesh, int64_t target) {
    if (mesh.triangles() <= target)
        return;
    const std::vector<float> positions = floatPositions(mesh);
    std::vector<uint32_t> out(mesh.indices.size());
    const std::size_t kept = meshopt_simplifySloppy(
        out.data(), mesh.indices.data(), mesh.indices.size(), positions.data(),
        mesh.vertices.size(), 3 * sizeof(float), targetIndices(target), 1.0f, nullptr);
    out.resize(kept);
    mesh.indices.swap(out);
    // The grid's coarsest cut may still leave a triangle or two above the
    // target: those at the end go.
    if (mesh.triangles() > target)
        mesh.indices.resize(targetIndices(target));
}

void optimizeMeshOrder(LodMesh& mesh) {
    assert(mesh.wind.empty() || mesh.wind.size() == mesh.vertices.size());
    if (mesh.indices.empty()) {
        mesh.vertices.clear();
        mesh.wind.clear();
        return;
    }
    meshopt_optimizeVertexCache(mesh.indices.data(), mesh.indices.data(), mesh.indices.size(),
                                mesh.vertices.size());
    std::vector<uint32_t> remap(mesh.vertices.size());
    const std::size_t used = meshopt_optimizeVertexFetchRemap(
        remap.data(), mesh.indices.data(), mesh.indices.size(), mesh.vertices.size());
    std::vector<LodVertex> vertices(used);
    for (std::size_t i = 0; i < remap.size(); ++i)
        if (remap[i] != ~0u)
            vertices[remap[i]] = mesh.vertices[i];
    meshopt_remapIndexBuffer(mesh.indices.data(), mesh.indices.data(), mesh.indices.size(),
                             remap.data());
    mesh.vertices.swap(vertices);
    // The wind goes with its vertices, copied once the old corners are
    // gone, so that the copies do not add up.
    std::vector<LodVertex>().swap(vertices);
    if (!mesh.wind.empty()) {
        std::vector<LodWindVertex> wind(used);
        for (std::size_t i = 0; i < remap.size(); ++i)
            if (remap[i] != ~0u)
                wind[remap[i]] = mesh.wind[i];
        mesh.wind.swap(wind);
    }
}

}  // namespace vimble
