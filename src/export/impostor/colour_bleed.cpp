#include "export/impostor/colour_bleed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vimble {

namespace {

// One level of the pyramid: colours weighted by how much of the shape each
// pixel holds (1 at most).
struct Level {
    int width = 0;
    int height = 0;
    std::vector<std::array<float, 3>> rgb;
    std::vector<float> weight;

    Level(int w, int h)
        : width(w),
          height(h),
          rgb(static_cast<std::size_t>(w) * h),
          weight(static_cast<std::size_t>(w) * h, 0.0f) {}
    std::size_t at(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }
};

}  // namespace

void bleedColour(Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0)
        return;
    // Down: each coarser pixel the weighted average of the two by two below
    // it, until one pixel is left.
    std::vector<Level> levels;
    levels.emplace_back(picture.width, picture.height);
    bool any = false;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.pixel(x, y);
            Level& base = levels.front();
            const std::size_t i = base.at(x, y);
            base.rgb[i] = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                           static_cast<float>(p[2])};
            base.weight[i] = static_cast<float>(p[3]) / 255.0f;
            any = any || p[3] > 0;
        }
    // Nothing to take colour from; and a picture of one pixel with alpha
    // has no transparent pixel to fill.
    if (!any || (picture.width == 1 && picture.height == 1))
        return;
    while (levels.back().width > 1 || levels.back().height > 1) {
        const Level& fine = levels.back();
        Level coarse((fine.width + 1) / 2, (fine.height + 1) / 2);
        for (int y = 0; y < coarse.height; ++y)
            for (int x = 0; x < coarse.width; ++x) {
                std::array<float, 3> sum{};
                float w_sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int fx = 2 * x + dx;
                        const int fy = 2 * y + dy;
                        if (fx >= fine.width || fy >= fine.height)
                            continue;
                        const std::size_t i = fine.at(fx, fy);
                        for (std::size_t c = 0; c < 3; ++c)
                            sum[c] += fine.weight[i] * fine.rgb[i][c];
                        w_sum += fine.weight[i];
                    }
                const std::size_t i = coarse.at(x, y);
                if (w_sum > 0)
                    for (std::size_t c = 0; c < 3; ++c)
                        coarse.rgb[i][c] = sum[c] / w_sum;
                coarse.weight[i] = std::min(1.0f, w_sum);
            }
        levels.push_back(std::move(coarse));
    }
    // Up: where a pixel holds less than all of the shape, the rest of its
    // colour comes from the coarser pixel above it, which by then has its
    // own filled in the same way.
    for (std::size_t l = levels.size() - 1; l-- > 1;) {
        Level& fine = levels[l];
        const Level& coarse = levels[l + 1];
        for (int y = 0; y < fine.height; ++y)
            for (int x = 0; x < fine.width; ++x) {
                const std::size_t i = fine.at(x, y);
                const std::size_t up = coarse.at(x / 2, y / 2);
                const float w = fine.weight[i];
                for (std::size_t c = 0; c < 3; ++c)
                    fine.rgb[i][c] = w * fine.rgb[i][c] + (1 - w) * coarse.rgb[up][c];
            }
    }
    const Level& above = levels[1];
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* p = picture.pixel(x, y);
            if (p[3] != 0)
                continue;
            const auto& rgb = above.rgb[above.at(x / 2, y / 2)];
            for (std::size_t c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::clamp(rgb[c], 0.0f, 255.0f) + 0.5f);
        }
}

}  // namespace vimble
