#include "export/lod/impostor_level.h"

#include "export/mesh/branch_walk.h"
#include "export/pictures/png_file.h"

namespace vimble {

namespace {

std::array<float, 3> toFloats(const TPoint3D& p) {
    return {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
}

Mesh meshOf(const LodMesh& lod) {
    Mesh mesh;
    mesh.vertices.reserve(lod.vertices.size() + 1);
    for (const LodVertex& v : lod.vertices)
        mesh.vertices.push_back({toFloats(v.position), v.normal, v.uv});
    mesh.indices = lod.indices;
    return mesh;
}

}  // namespace

ImpostorLevel makeImpostorLevel(const SegmentList& segments, const LevelOfDetail& level_one,
                                const ModelPictures& pictures, bool with_alpha, unsigned workers) {
    ImpostorLevel level;
    TreeMesh tree;
    tree.wood = meshOf(level_one.wood);
    tree.leaves = meshOf(level_one.leaves);
    // The quads stand about the trunk's axis, which the impostor finds from
    // the first tube's first ring. The trunk's first ring is centred on the
    // end of its first segment: one corner there, which no triangle uses,
    // stands for it.
    if (segments.size() > kFirstMeshedSegment && !tree.wood.empty()) {
        const TPoint3D& foot = segments[kFirstMeshedSegment].EndPoint;
        tree.tubes.push_back({static_cast<uint32_t>(tree.wood.vertices.size()), 1, 1});
        tree.wood.vertices.push_back({toFloats(foot), {0, 0, 1}, {0, 0}});
    }
    const Impostor impostor = makeModelImpostor(tree, pictures, ImpostorOptions{}, workers);
    if (impostor.quads.empty())
        return level;
    for (const MeshVertex& v : impostor.quads.vertices)
        level.quads.vertices.push_back(
            {{v.position[0], v.position[1], v.position[2]}, v.normal, {}, v.uv});
    level.quads.indices = impostor.quads.indices;
    level.atlas = encodePng(impostor.atlas);
    if (with_alpha) {
        Picture grey = impostor.atlas;
        for (std::size_t i = 0; i < grey.rgba.size(); i += 4) {
            grey.rgba[i] = grey.rgba[i + 1] = grey.rgba[i + 2] = grey.rgba[i + 3];
            grey.rgba[i + 3] = 255;
        }
        level.alpha = encodePng(grey);
    }
    return level;
}

}  // namespace vimble
