#include "ui/preview/prepared_tree.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

#include "export/pictures/bark_picture.h"
#include "export/pictures/leaf_picture.h"

namespace vimble::ui {

namespace {

// While the view moves: every twelfth ring, which leaves most branches of a
// grown tree one band from their first ring to their last, and a quarter of
// the leaves; about a sixteenth of the triangles.
constexpr uint32_t kLightRingStep = 12;
constexpr uint32_t kLightLeafStep = 4;

}  // namespace

std::vector<MeshPart> splitMesh(const Mesh& mesh, std::size_t max_bytes) {
    std::vector<MeshPart> parts;
    const std::vector<uint32_t>& ix = mesh.indices;
    const std::size_t triangles = mesh.triangleCount();
    if (triangles == 0)
        return parts;
    std::size_t first = 0;  // the first index of the part under way
    uint32_t low = std::numeric_limits<uint32_t>::max();
    uint32_t high = 0;
    auto close = [&](std::size_t end) {
        parts.push_back(MeshPart{first, end - first, low, std::size_t{high} - low + 1});
    };
    for (std::size_t t = 0; t < triangles; ++t) {
        const uint32_t a = ix[3 * t], b = ix[3 * t + 1], c = ix[3 * t + 2];
        assert(std::max({a, b, c}) < mesh.vertices.size());
        const uint32_t new_low = std::min({low, a, b, c});
        const uint32_t new_high = std::max({high, a, b, c});
        const std::size_t corner_bytes = (std::size_t{new_high} - new_low + 1) * sizeof(MeshVertex);
        const std::size_t index_bytes = (3 * t + 3 - first) * sizeof(uint32_t);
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

PreparedTree prepareTree(TreeMesh mesh) {
    PreparedTree tree;
    tree.mesh = std::move(mesh);
    const TreeMesh& m = tree.mesh;
    if (m.wood.triangleCount() + m.leaves.triangleCount() > kLightAboveTriangles) {
        tree.has_light = true;
        tree.light_wood = compactMesh(m.wood, lightWoodIndices(m, kLightRingStep));
        tree.light_leaves = compactMesh(m.leaves, lightLeafIndices(m, kLightLeafStep));
    }
    tree.parts.wood = splitMesh(m.wood);
    tree.parts.leaves = splitMesh(m.leaves);
    tree.parts.light_wood = splitMesh(tree.light_wood);
    tree.parts.light_leaves = splitMesh(tree.light_leaves);
    tree.grid = groundGrid(m);
    tree.reach = previewReach(m, tree.grid);
    if (!m.leaves.empty())
        tree.leaf_picture = mipPictures(makeLeafPicture(m.leaf_outline), TexelMeaning::kColour);
    return tree;
}

BarkMips prepareBark() {
    BarkPictures bark = makeBarkPictures();
    return BarkMips{mipPictures(std::move(bark.colour), TexelMeaning::kColour),
                    mipPictures(std::move(bark.normal), TexelMeaning::kData)};
}

}  // namespace vimble::ui
