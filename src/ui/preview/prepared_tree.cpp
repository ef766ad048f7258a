/*
 * Turns tree geometry into the data a renderer needs, on the CPU alone. Both preparing functions
 * end in the same finishing step, which cuts the meshes into parts and derives the grid, the reach
 * and the leaf picture, so the meshes must be in place before it runs. For a grown tree, meshing
 * and wind data run as tasks of their own while the calling thread may already build the skeleton
 * for the light level. The final triangle count then decides whether that level is made and which
 * wind data is kept.
 */
#include "ui/preview/prepared_tree.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <future>
#include <limits>
#include <optional>
#include <utility>

#include "export/lod/lod_skeleton.h"
#include "export/mesh/mesh_source.h"
#include "export/pictures/bark_picture.h"
#include "export/pictures/leaf_picture.h"
#include "export/pictures/model_pictures.h"
#include "export/wind/tree_wind.h"
#include "tree/error.h"
#include "ui/preview/light_level.h"

namespace vimble::ui {

// Grows a part triangle by triangle, keeping the lowest and highest corner it uses, and closes it
// just before the triangle that would break a limit. With the default 4 MiB, indices alone allow
// 349,525 triangles (4,194,300 bytes). Neighbouring parts may cover overlapping corner ranges, and
// those corners are then uploaded twice.
std::vector<MeshPart> splitMesh(const Mesh& mesh, std::size_t max_bytes) {
    std::vector<MeshPart> parts;
    const std::vector<uint32_t>& ix = mesh.indices;
    const std::size_t triangles = mesh.triangleCount();
    // Without triangles, low and high would still hold their starting values, and the closing call
    // at the end would add a part with a meaningless corner range.
    if (triangles == 0)
        return parts;
    std::size_t first = 0;  // the first index of the part under way
    uint32_t low = std::numeric_limits<uint32_t>::max();
    uint32_t high = 0;
    auto close = [&](std::size_t end) {
        // Widened before the subtraction, so that a range over all 32-bit indices doesn't wrap to
        // a count of zero.
        parts.push_back(MeshPart{first, end - first, low, std::size_t{high} - low + 1});
    };
    for (std::size_t t = 0; t < triangles; ++t) {
        const uint32_t a = ix[3 * t], b = ix[3 * t + 1], c = ix[3 * t + 2];
        assert(std::max({a, b, c}) < mesh.vertices.size());
        const uint32_t new_low = std::min({low, a, b, c});
        const uint32_t new_high = std::max({high, a, b, c});
        const std::size_t corner_bytes = (std::size_t{new_high} - new_low + 1) * sizeof(MeshVertex);
        const std::size_t index_bytes = (3 * t + 3 - first) * sizeof(uint32_t);
        // The first test is false for a part's opening triangle: one that is too large by itself
        // is still taken, and no empty part is ever closed.
        if (3 * t > first && (corner_bytes > max_bytes || index_bytes > max_bytes)) {
            close(3 * t);
            first = 3 * t;
            low = std::min({a, b, c});
            high = std::max({a, b, c});
        } else {
            low = new_low;
            high = new_high;
        }
    }
    close(3 * triangles);
    return parts;
}

namespace {

std::size_t trianglesOf(const TreeMesh& mesh) {
    return mesh.wood.triangleCount() + mesh.leaves.triangleCount();
}

// The rest of a tree whose meshes are made.
void finishTree(PreparedTree& tree) {
    const TreeMesh& m = tree.mesh;
    tree.parts.wood = splitMesh(m.wood);
    tree.parts.leaves = splitMesh(m.leaves);
    tree.parts.light_wood = splitMesh(tree.light_wood);
    tree.parts.light_leaves = splitMesh(tree.light_leaves);
    tree.grid = groundGrid(m);
    // The reach takes the grid into account, so the grid comes first.
    tree.reach = previewReach(m, tree.grid);
    if (!m.leaves.empty())
        tree.leaf_picture = mipPictures(makeLeafPicture(m.leaf_outline), TexelMeaning::kColour);
}

}  // namespace

PreparedTree prepareTree(TreeMesh mesh) {
    PreparedTree tree;
    tree.mesh = std::move(mesh);
    finishTree(tree);
    return tree;
}

PreparedTree prepareTree(const SegmentList& segments, const LevelList& levels,
                         const LeafShapes& shapes, const Random& rnd, LeafForm form,
                         bool with_wind) {
    // The meshes, the wind's walk and the skeleton each walk the tree from
    // their own copy of the generator: they go side by side.
    std::future<TreeMesh> meshed = std::async(
        std::launch::async, [&] { return buildTreeMesh(segments, levels, shapes, rnd, form); });
    // Declared before the future whose task reads it: if something throws below, the future is
    // destroyed first and waits for its task while this object still exists.
    std::optional<TreeWind> wind;
    std::future<TreeWindData> winds;
    if (with_wind) {
        wind.emplace(segments, levels);
        winds = std::async(std::launch::async, [&] {
            return treeWindData(segments, levels, shapes, rnd, form, *wind);
        });
    }
    // Whether the wood alone passes the light level's mark is known before
    // the tree is meshed; the skeleton is made meanwhile.
    std::optional<LodSkeleton> skeleton;
    std::exception_ptr skeleton_failure;
    const auto makeSkeleton = [&] {
        try {
            skeleton = buildLodSkeleton(segments, levels, shapes, rnd, form);
        } catch (const Error&) {
            skeleton_failure = std::current_exception();  // the meshing's own error comes first
        }
    };
    try {
        const MeshSource counts(segments, levels, leafShapesFor(levels, shapes, form), rnd);
        // An early start only when the wood settles the matter: 200,001 faces count as 400,002
        // triangles and pass the mark, 200,000 do not.
        if (2 * static_cast<std::size_t>(counts.woodFaceCount()) > kLightAboveTriangles)
            makeSkeleton();
    } catch (const Error&) {
        // The meshing throws the same.
    }
    PreparedTree tree;
    // Waiting for the meshes first makes their error the one the caller sees, ahead of any from
    // the wind data or the skeleton.
    tree.mesh = meshed.get();
    TreeWindData wind_data = with_wind ? winds.get() : TreeWindData{};
    if (trianglesOf(tree.mesh) > kLightAboveTriangles) {
        // Reached without a skeleton when only wood and leaves together pass the mark, say 300,000
        // and 150,000 triangles. A failed attempt isn't repeated; its stored error is thrown
        // instead.
        if (!skeleton && !skeleton_failure)
            makeSkeleton();
        if (skeleton_failure)
            std::rethrow_exception(skeleton_failure);
        LightLevel light =
            buildLightLevel(segments, *skeleton, wind ? &*wind : nullptr, wind_data.anchors);
        tree.has_light = true;
        tree.light_wood = std::move(light.wood);
        tree.light_leaves = std::move(light.leaves);
        tree.wind.light_wood = std::move(light.wood_wind);
        tree.wind.light_leaves = std::move(light.leaf_wind);
    } else {
        tree.wind.wood = std::move(wind_data.wood);
        tree.wind.leaves = std::move(wind_data.leaves);
    }
    tree.has_wind = with_wind;
    // Full-mesh wind data has one entry per corner, which the upload relies on when it slices both
    // arrays by the same range. With a light level these arrays stay empty.
    assert(!with_wind || tree.wind.wood.size() == tree.mesh.wood.vertices.size() || tree.has_light);
    assert(!with_wind || tree.wind.leaves.size() == tree.mesh.leaves.vertices.size() ||
           tree.has_light);
    finishTree(tree);
    return tree;
}

BarkMips prepareBark() {
    BarkPictures bark = makeBarkPictures();
    return BarkMips{mipPictures(std::move(bark.colour), TexelMeaning::kColour),
                    mipPictures(std::move(bark.normal), TexelMeaning::kData)};
}

}  // namespace vimble::ui
