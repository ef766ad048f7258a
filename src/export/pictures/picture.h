#pragma once
// A picture the models carry: eight-bit RGBA pixels, row by row from the
// top, as PNG stores them. Texture coordinates reach it with (0, 0) at the
// bottom-left corner and V growing upwards, so pixel row 0 is at V = 1.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vimble {

struct Picture {
    int width = 0;
    int height = 0;
    // width * height * 4 bytes: R, G, B, A of each pixel.
    std::vector<uint8_t> rgba;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {
        assert(w > 0 && h > 0);
    }

    uint8_t* pixel(int x, int y) {
        assert(x >= 0 && x < width && y >= 0 && y < height);
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    const uint8_t* pixel(int x, int y) const {
        assert(x >= 0 && x < width && y >= 0 && y < height);
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

}  // namespace vimble
