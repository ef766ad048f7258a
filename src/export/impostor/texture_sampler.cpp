#include "export/impostor/texture_sampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace vimble {

namespace {

float decode(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The whole part of `t`, rounded down: std::floor is a library call on the
// processors the program is built for, and this is read for every sample.
float floorOf(float t) {
    const auto whole = static_cast<float>(static_cast<int64_t>(t));
    return whole > t ? whole - 1.0f : whole;
}

// The texel of a coordinate that wraps round a side of `size` texels.
int texelOf(float t, int size) {
    const float f = t - floorOf(t);
    return std::min(size - 1, static_cast<int>(f * static_cast<float>(size)));
}

}  // namespace

float linearFromSrgb(uint8_t value) {
    return decode(static_cast<float>(value) / 255.0f);
}

uint8_t srgbFromLinear(float value) {
    const float c = std::clamp(value, 0.0f, 1.0f);
    const float encoded = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
    return static_cast<uint8_t>(encoded * 255.0f + 0.5f);
}

TextureSampler::TextureSampler(const Picture& picture) {
    assert(picture.width > 0 && picture.height > 0);
    std::array<float, 256> linear{};
    for (int i = 0; i < 256; ++i)
        linear[static_cast<std::size_t>(i)] = linearFromSrgb(static_cast<uint8_t>(i));
    const auto count = static_cast<std::size_t>(picture.width) * picture.height;
    Level base{picture.width, picture.height, std::vector<std::array<float, 3>>(count)};
    alpha_.resize(count);
    std::vector<float> weight(count);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = picture.rgba.data() + i * 4;
        base.rgb[i] = {linear[p[0]], linear[p[1]], linear[p[2]]};
        alpha_[i] = p[3];
        weight[i] = static_cast<float>(p[3]) / 255.0f;
    }
    levels_.push_back(std::move(base));
    // Each copy averages two by two texels of the one before, weighted by
    // their alpha: a leaf whose picture is black where it is transparent
    // keeps its green from afar. Where all four are transparent, the plain
    // average.
    while (levels_.back().width > 1 || levels_.back().height > 1) {
        const Level& fine = levels_.back();
        Level coarse{std::max(1, fine.width / 2), std::max(1, fine.height / 2), {}};
        coarse.rgb.resize(static_cast<std::size_t>(coarse.width) * coarse.height);
        std::vector<float> coarse_weight(coarse.rgb.size());
        for (int y = 0; y < coarse.height; ++y)
            for (int x = 0; x < coarse.width; ++x) {
                std::array<float, 3> sum{};
                std::array<float, 3> plain{};
                float w_sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int fx = std::min(fine.width - 1, 2 * x + dx);
                        const int fy = std::min(fine.height - 1, 2 * y + dy);
                        const auto at = static_cast<std::size_t>(fy) * fine.width + fx;
                        const float w = weight[at];
                        for (std::size_t c = 0; c < 3; ++c) {
                            sum[c] += w * fine.rgb[at][c];
                            plain[c] += 0.25f * fine.rgb[at][c];
                        }
                        w_sum += w;
                    }
                const auto at = static_cast<std::size_t>(y) * coarse.width + x;
                for (std::size_t c = 0; c < 3; ++c)
                    coarse.rgb[at][c] = w_sum > 0 ? sum[c] / w_sum : plain[c];
                coarse_weight[at] = 0.25f * w_sum;
            }
        weight = std::move(coarse_weight);
        levels_.push_back(std::move(coarse));
    }
}

bool TextureSampler::opaqueAt(float u, float v) const {
    const Level& base = levels_.front();
    const int x = texelOf(u, base.width);
    const int y = texelOf(1.0f - v, base.height);
    return alpha_[static_cast<std::size_t>(y) * base.width + x] >= 128;
}

std::array<float, 3> TextureSampler::colour(float u, float v, float level) const {
    const int last = static_cast<int>(levels_.size()) - 1;
    const int at_level = std::clamp(static_cast<int>(std::floor(level + 0.5f)), 0, last);
    const Level& l = levels_[static_cast<std::size_t>(at_level)];
    // Texel centres sit at half coordinates; the coordinates are brought
    // into the picture first, so that the texel numbers stay small.
    const float fx = (u - floorOf(u)) * static_cast<float>(l.width) - 0.5f;
    const float fy = (1.0f - v - floorOf(1.0f - v)) * static_cast<float>(l.height) - 0.5f;
    const float x0f = floorOf(fx);
    const float y0f = floorOf(fy);
    const float tx = fx - x0f;
    const float ty = fy - y0f;
    // fx lies in -0.5 .. width - 0.5, so the texel to the left is -1 (the
    // last, wrapped round) at the least and width - 1 at the most.
    const int x0 = x0f < 0 ? l.width - 1 : std::min(l.width - 1, static_cast<int>(x0f));
    const int y0 = y0f < 0 ? l.height - 1 : std::min(l.height - 1, static_cast<int>(y0f));
    const int x1 = x0 + 1 == l.width ? 0 : x0 + 1;
    const int y1 = y0 + 1 == l.height ? 0 : y0 + 1;
    const auto texel = [&l](int x, int y) -> const std::array<float, 3>& {
        return l.rgb[static_cast<std::size_t>(y) * l.width + x];
    };
    const std::array<float, 3>& a = texel(x0, y0);
    const std::array<float, 3>& b = texel(x1, y0);
    const std::array<float, 3>& c = texel(x0, y1);
    const std::array<float, 3>& d = texel(x1, y1);
    std::array<float, 3> out{};
    for (std::size_t k = 0; k < 3; ++k) {
        const float top = a[k] + (b[k] - a[k]) * tx;
        const float bottom = c[k] + (d[k] - c[k]) * tx;
        out[k] = top + (bottom - top) * ty;
    }
    return out;
}

}  // namespace vimble
