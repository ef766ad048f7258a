// The test's own rasteriser, which the outline of the levels of detail is
// measured with: it must cover what a triangle covers, count a sliver by
// the share of a pixel it hides, and cut by a picture's alpha as glTF does.

#include <gtest/gtest.h>

#include <numeric>

#include "export/silhouette_raster.h"

namespace vimble::test {
namespace {

double sum(const std::vector<float>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0);
}

// A square of two triangles in the plane z = 0, seen from +z.
Triangles square(float x0, float y0, float x1, float y1) {
    Triangles t;
    t.positions = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    t.uv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    t.indices = {0, 1, 2, 0, 2, 3};
    return t;
}

TEST(SilhouetteRaster, CoversWhatTrianglesCoverAndCutsByAlpha) {
    // Ten pixels across ten units: a pixel is a unit.
    const View view{{0, 0, -1}, {5, 5, 0}, 10, 10, 4};
    {
        SampleMask mask(view);
        mask.draw(square(0, 0, 5, 10));  // the left half, either winding
        EXPECT_NEAR(sum(mask.pixels()), 50, 1e-9);
    }
    {
        SampleMask mask(view);
        Triangles sliver = square(2, 0, 2.25f, 10);  // a quarter of a pixel wide
        std::swap(sliver.indices[1], sliver.indices[2]);
        mask.draw(sliver);
        mask.draw(sliver);  // drawn twice, it hides no more
        EXPECT_NEAR(sum(mask.pixels()), 2.5, 1e-9);
    }
    {
        // A picture whose top half is clear: the square's half at V < 0.5
        // (glTF's V runs down the picture) is cut away.
        Picture picture(2, 2);
        for (int x = 0; x < 2; ++x)
            picture.pixel(x, 1)[3] = 255;
        SampleMask mask(view);
        Triangles cut = square(0, 0, 10, 10);
        cut.alpha = &picture;
        mask.draw(cut);
        const std::vector<float> pixels = mask.pixels();
        EXPECT_NEAR(sum(pixels), 50, 1e-9);
        // The picture's bottom row is at V = 1, the square's y = 0, which
        // the view shows at the bottom.
        EXPECT_EQ(pixels[9 * 10], 1.0f);
        EXPECT_EQ(pixels[0], 0.0f);
    }
}

TEST(SilhouetteRaster, OutlinesCompareByCoverageAndByThePixelsThatDiffer) {
    const std::vector<float> want{1, 1, 0, 0};
    const OutlineMatch same = compareOutlines(want, want);
    EXPECT_EQ(same.coverage, 1);
    EXPECT_EQ(same.mismatch, 0);
    const OutlineMatch moved = compareOutlines({0, 1, 1, 0}, want);
    EXPECT_EQ(moved.coverage, 1);
    EXPECT_EQ(moved.mismatch, 1);
    const OutlineMatch thinner = compareOutlines({0.5f, 1, 0, 0}, want);
    EXPECT_EQ(thinner.coverage, 0.75);
    EXPECT_EQ(thinner.mismatch, 0.25);
}

}  // namespace
}  // namespace vimble::test
