// What the preview makes of a tree beside the window's thread: meshes cut
// into parts that each fit a buffer of their own, pictures with their
// mipmaps, the wind data of every corner and a large tree's light level.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "export/mesh/branch_walk.h"
#include "ui/preview/light_level.h"
#include "ui/preview/picture_mips.h"
#include "ui/preview/prepared_tree.h"
#include "ui_gl/preview_fixture.h"

namespace vimble::ui {
namespace {

// `corners` corners, and triangles of the given indices.
Mesh meshOf(std::size_t corners, std::vector<uint32_t> indices) {
    Mesh mesh;
    mesh.vertices.resize(corners);
    mesh.indices = std::move(indices);
    return mesh;
}

// Bands of quads as a tube's rings make them: each quad's corners follow
// the last quad's.
Mesh bands(uint32_t quads) {
    std::vector<uint32_t> ix;
    for (uint32_t q = 0; q < quads; ++q)
        for (uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u})
            ix.push_back(2 * q + k);
    return meshOf(2 * std::size_t{quads} + 2, ix);
}

TEST(SplitMesh, PartsTakeEveryTriangleInOrderWithinTheirCornersAndSize) {
    constexpr std::size_t kCorner = sizeof(MeshVertex);
    const struct {
        const char* what;
        Mesh mesh;
        std::size_t max_bytes;
        std::size_t parts;
    } cases[] = {
        {"empty", Mesh{}, 1000, 0},
        {"all in one", bands(10), 1 << 20, 1},
        // 20 corners a part: 9 quads, their last ring shared with the next.
        {"bands", bands(40), 20 * kCorner, 5},
        // Triangles on the same three corners: the indices' bytes cut it,
        // eight triangles a part.
        {"indices", meshOf(3, std::vector<uint32_t>(60, 0)), 100, 3},
        // Corners far apart: the long triangle is a part of its own.
        {"far corners", meshOf(70'004, {0, 1, 2, 0, 1, 70'000, 70'001, 70'002, 70'003}),
         100 * kCorner, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MeshPart> parts = splitMesh(c.mesh, c.max_bytes);
        EXPECT_EQ(parts.size(), c.parts);
        std::size_t next = 0;
        for (const MeshPart& p : parts) {
            EXPECT_EQ(p.first_index, next);
            EXPECT_GT(p.index_count, 0u);
            EXPECT_EQ(p.index_count % 3, 0u);
            next += p.index_count;
            uint32_t low = UINT32_MAX, high = 0;
            for (std::size_t i = p.first_index; i < p.first_index + p.index_count; ++i) {
                low = std::min(low, c.mesh.indices[i]);
                high = std::max(high, c.mesh.indices[i]);
            }
            EXPECT_EQ(p.first_vertex, low) << "the part's corners start at its lowest";
            EXPECT_EQ(p.vertex_count, std::size_t{high} - low + 1);
            if (p.index_count > 3) {
                EXPECT_LE(p.vertex_count * kCorner, c.max_bytes);
                EXPECT_LE(p.index_count * sizeof(uint32_t), c.max_bytes);
            }
        }
        EXPECT_EQ(next, c.mesh.indices.size());
    }
}

Picture filled(int w, int h, std::vector<std::array<uint8_t, 4>> pixels) {
    Picture p(w, h);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (std::size_t c = 0; c < 4; ++c)
            p.rgba[4 * i + c] = pixels[i][c];
    return p;
}

TEST(MipPictures, LevelsHalveToOnePixelAveragingColoursAsLight) {
    // Black and white in a chequer, alpha 0 and 255: a grey of half the
    // light, which sRGB writes as 188, and half the alpha.
    const Picture chequer =
        filled(2, 2, {{0, 0, 0, 0}, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}});
    const MipPictures colour = mipPictures(chequer, TexelMeaning::kColour);
    ASSERT_EQ(colour.levels.size(), 2u);
    const uint8_t* grey = colour.levels[1].pixel(0, 0);
    EXPECT_EQ(grey[0], 188);
    EXPECT_EQ(grey[1], 188);
    EXPECT_EQ(grey[3], 128);
    // Data, such as a normal map's, averages as it stands.
    const MipPictures data = mipPictures(chequer, TexelMeaning::kData);
    EXPECT_EQ(data.levels[1].pixel(0, 0)[0], 128);

    // Sizes as OpenGL's levels have them, odd ones rounded down.
    const MipPictures odd = mipPictures(Picture(5, 3), TexelMeaning::kColour);
    std::vector<std::pair<int, int>> sizes;
    for (const Picture& level : odd.levels)
        sizes.emplace_back(level.width, level.height);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{5, 3}, {2, 1}, {1, 1}}));
    EXPECT_EQ(mipPictures(Picture(512, 512), TexelMeaning::kData).levels.size(), 10u);
}

// ------------------------------------------------------------ wind data

// The corners of tube `t` of a mesh: its rings with their seam columns,
// then any caps up to the next tube's first corner.
std::pair<std::size_t, std::size_t> tubeCorners(const TreeMesh& mesh, std::size_t t) {
    const std::size_t end =
        t + 1 < mesh.tubes.size() ? mesh.tubes[t + 1].first : mesh.wood.vertices.size();
    return {mesh.tubes[t].first, end};
}

TEST(PreparedWind, EveryCornerOfTheMeshesCarriesTheWindOfItsBranchOrLeaf) {
    const testing::SmallTree tree;
    const PreparedTree without =
        prepareTree(tree.segments, tree.levels, tree.shapes, Random(4), LeafForm::kOutline, false);
    EXPECT_FALSE(without.has_wind);
    EXPECT_TRUE(without.wind.wood.empty() && without.wind.leaves.empty());

    const PreparedTree prepared =
        prepareTree(tree.segments, tree.levels, tree.shapes, Random(4), LeafForm::kOutline, true);
    ASSERT_TRUE(prepared.has_wind);
    ASSERT_FALSE(prepared.has_light);
    const TreeMesh& mesh = prepared.mesh;
    // The same meshes as without, a wind a corner.
    EXPECT_EQ(mesh.wood.vertices.size(), without.mesh.wood.vertices.size());
    ASSERT_EQ(prepared.wind.wood.size(), mesh.wood.vertices.size());
    ASSERT_EQ(prepared.wind.leaves.size(), mesh.leaves.vertices.size());

    // The trunk's foot stays still, the wood's farthest tip sways most, and
    // every corner of a tube has its branch's phase and pivot; the trunk's
    // pivot is its foot.
    ASSERT_GT(mesh.tubes.size(), 2u);
    EXPECT_EQ(prepared.wind.wood[0].rgba[0], 0);
    uint8_t most_sway = 0;
    std::vector<uint8_t> phases;
    for (std::size_t t = 0; t < mesh.tubes.size(); ++t) {
        const auto [first, end] = tubeCorners(mesh, t);
        for (std::size_t c = first; c < end; ++c) {
            const WindAttributes& w = prepared.wind.wood[c];
            most_sway = std::max(most_sway, w.rgba[0]);
            EXPECT_EQ(w.rgba[1], prepared.wind.wood[first].rgba[1]) << "tube " << t;
            EXPECT_EQ(w.pivot, prepared.wind.wood[first].pivot) << "tube " << t;
            EXPECT_EQ(w.rgba[3], 0) << "wood does not flutter";
        }
        phases.push_back(prepared.wind.wood[first].rgba[1]);
    }
    EXPECT_EQ(most_sway, 255);
    const TPoint3D& foot = tree.segments[kFirstMeshedSegment].StartPoint;
    EXPECT_EQ(prepared.wind.wood[0].pivot,
              (std::array<float, 3>{static_cast<float>(foot.X), static_cast<float>(foot.Y),
                                    static_cast<float>(foot.Z)}));
    std::sort(phases.begin(), phases.end());
    EXPECT_GT(std::unique(phases.begin(), phases.end()) - phases.begin(), 3)
        << "branches swing out of step";

    // Each leaf flutters about its base, most at its tip; it sways with its
    // twig, which is more than the trunk's foot.
    const auto points = static_cast<std::size_t>(mesh.leaf_points);
    ASSERT_GT(points, 2u);
    for (std::size_t first = 0; first < prepared.wind.leaves.size(); first += points) {
        uint8_t most_flutter = 0;
        for (std::size_t j = 0; j < points; ++j) {
            const WindAttributes& w = prepared.wind.leaves[first + j];
            most_flutter = std::max(most_flutter, w.rgba[3]);
            EXPECT_EQ(w.pivot, prepared.wind.leaves[first].pivot);
            EXPECT_GT(w.rgba[0], 0);
        }
        EXPECT_EQ(most_flutter, 255) << "leaf at corner " << first;
    }
}

TEST(PreparedWind, ALargeTreeHasItsLightLevelsWindTheFullTreeNone) {
    const testing::LargeTree large;
    const PreparedTree prepared = prepareTree(large.segments, large.levels, large.shapes, Random(1),
                                              LeafForm::kOutline, true);
    ASSERT_TRUE(prepared.has_light);
    ASSERT_TRUE(prepared.has_wind);
    EXPECT_TRUE(prepared.wind.wood.empty());
    EXPECT_TRUE(prepared.wind.leaves.empty());
    ASSERT_EQ(prepared.wind.light_wood.size(), prepared.light_wood.vertices.size());
    ASSERT_EQ(prepared.wind.light_leaves.size(), prepared.light_leaves.vertices.size());
    // The light level's leaves stand for the full tree's: each sways with a
    // twig of the tree and flutters about its base.
    const PreparedTree no_wind = prepareTree(large.segments, large.levels, large.shapes, Random(1),
                                             LeafForm::kOutline, false);
    EXPECT_EQ(prepared.light_leaves.vertices.size(), no_wind.light_leaves.vertices.size())
        << "the wind does not change the meshes";
    uint8_t most_flutter = 0;
    for (const WindAttributes& w : prepared.wind.light_leaves) {
        EXPECT_GT(w.rgba[0], 0);
        most_flutter = std::max(most_flutter, w.rgba[3]);
    }
    EXPECT_EQ(most_flutter, 255);
    EXPECT_EQ(prepared.wind.light_wood.front().rgba[0], 0) << "the trunk's foot";
}

// ------------------------------------------------------------ the light level

TEST(LightLevel, KeepsToItsTrianglesAndToTheTreesBox) {
    const testing::LargeTree large;
    const PreparedTree prepared = prepareTree(large.segments, large.levels, large.shapes, Random(1),
                                              LeafForm::kOutline, false);
    ASSERT_TRUE(prepared.has_light);
    const std::size_t full =
        prepared.mesh.wood.triangleCount() + prepared.mesh.leaves.triangleCount();
    ASSERT_GT(full, kLightAboveTriangles);
    EXPECT_LE(prepared.light_wood.triangleCount(), static_cast<std::size_t>(kLightWoodTriangles));
    EXPECT_LE(prepared.light_leaves.triangleCount(), static_cast<std::size_t>(kLightLeafTriangles));
    EXPECT_GT(prepared.light_wood.triangleCount(), 0u);
    EXPECT_GT(prepared.light_leaves.triangleCount(), 0u);

    // The box of each is about the full tree's: a lighter tree, not a smaller
    // one.
    const auto box = [](const std::vector<const Mesh*>& meshes) {
        std::array<float, 6> b{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
        for (const Mesh* m : meshes)
            for (const MeshVertex& v : m->vertices)
                for (std::size_t k = 0; k < 3; ++k) {
                    b[k] = std::min(b[k], v.position[k]);
                    b[k + 3] = std::max(b[k + 3], v.position[k]);
                }
        return b;
    };
    const auto full_box = box({&prepared.mesh.wood, &prepared.mesh.leaves});
    const auto light_box = box({&prepared.light_wood, &prepared.light_leaves});
    const float size = full_box[5] - full_box[2];
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(light_box[k], full_box[k], 0.1f * size) << "side " << k;
}

}  // namespace
}  // namespace vimble::ui
