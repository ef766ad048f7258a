/*
 * mipPictures() keeps the picture as level 0 and makes each further level from the last one with
 * halve(), which reads linear values from a table built once per call.
 */
#include "ui/preview/picture_mips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vimble::ui {

namespace {

double linearOf(double srgb) {
    return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

double srgbOf(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

uint8_t toByte(double unit) {
    return static_cast<uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255));
}

Picture halve(const Picture& from, bool colour, const std::array<double, 256>& linear) {
    Picture to(std::max(from.width / 2, 1), std::max(from.height / 2, 1));
    for (int y = 0; y < to.height; ++y)
        for (int x = 0; x < to.width; ++x) {
            // The clamp matters where a side is already one pixel: both columns are then column 0,
            // and the average stays right. With an odd width of 5, the two new pixels read columns
            // 0 to 3 and column 4 is left out.
            const int x0 = std::min(2 * x, from.width - 1);
            const int x1 = std::min(2 * x + 1, from.width - 1);
            const int y0 = std::min(2 * y, from.height - 1);
            const int y1 = std::min(2 * y + 1, from.height - 1);
            const uint8_t* texels[] = {from.pixel(x0, y0), from.pixel(x1, y0), from.pixel(x0, y1),
                                       from.pixel(x1, y1)};
            uint8_t* out = to.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                const bool light = colour && c < 3;
                for (const uint8_t* t : texels)
                    sum += light ? linear[t[c]] : t[c] / 255.0;
                // Two black and two white texels have a linear mean of 0.5, which srgbOf() makes
                // 0.735 and toByte() 188; averaged as bytes they would give 128.
                out[c] = toByte(light ? srgbOf(sum / 4) : sum / 4);
            }
        }
    return to;
}

}  // namespace

MipPictures mipPictures(Picture picture, TexelMeaning meaning) {
    std::array<double, 256> linear{};
    for (int i = 0; i < 256; ++i)
        linear[static_cast<std::size_t>(i)] = linearOf(i / 255.0);
    MipPictures mips;
    mips.meaning = meaning;
    mips.levels.push_back(std::move(picture));
    while (mips.levels.back().width > 1 || mips.levels.back().height > 1)
        mips.levels.push_back(halve(mips.levels.back(), meaning == TexelMeaning::kColour, linear));
    return mips;
}

}  // namespace vimble::ui
