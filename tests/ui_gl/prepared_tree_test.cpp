// What the preview makes of a tree beside the window's thread: meshes cut
// into parts that each fit a buffer of their own, and pictures with their
// mipmaps.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/preview/picture_mips.h"
#include "ui/preview/prepared_tree.h"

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

}  // namespace
}  // namespace vimble::ui
