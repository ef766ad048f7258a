#pragma once
// A model's picture as the impostor's rasteriser reads it: colours in
// linear light (the pictures are sRGB), so that shading and averaging mix
// light rather than its encoded values, with a chain of ever halved copies
// for the many texels a far surface's sample spans. Texture coordinates as
// picture.h has them, (0, 0) at the bottom left and V up; both wrap around,
// as glTF's default sampler repeats them.

#include <array>
#include <cstdint>
#include <vector>

#include "export/pictures/picture.h"

namespace vimble {

class TextureSampler {
  public:
    explicit TextureSampler(const Picture& picture);

    int width() const { return levels_.front().width; }
    int height() const { return levels_.front().height; }

    // Whether the texel nearest (u, v) is at least half opaque: where a
    // leaf's picture cuts the leaf.
    bool opaqueAt(float u, float v) const;

    // The linear colour at (u, v), bilinear on the copy nearest `level`
    // (0 the picture itself, each step half the texels each way).
    std::array<float, 3> colour(float u, float v, float level) const;

  private:
    struct Level {
        int width = 0;
        int height = 0;
        std::vector<std::array<float, 3>> rgb;
    };
    std::vector<Level> levels_;
    std::vector<uint8_t> alpha_;
};

// The linear value of an sRGB byte, and the sRGB byte of a linear value.
float linearFromSrgb(uint8_t value);
uint8_t srgbFromLinear(float value);

}  // namespace vimble
