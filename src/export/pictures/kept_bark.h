#pragma once
// The program's bark pictures as the PNG files a model carries, kept in the
// program as makeBarkPictures paints them and encodePng encodes them
// (bark.png and bark_normal.png beside this file). They depend on nothing
// else, and painting and encoding them took a plant of a small tree most of
// its time. The picture test checks that they are what the painter paints;
// run it with VIMBLE_WRITE_GOLDEN=1 to keep them anew after a change to it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vimble {

namespace embedded {
extern const std::uint8_t kBarkPng[];
extern const std::size_t kBarkPngSize;
extern const std::uint8_t kBarkNormalPng[];
extern const std::size_t kBarkNormalPngSize;
}  // namespace embedded

inline std::span<const std::uint8_t> keptBarkPng() {
    return {embedded::kBarkPng, embedded::kBarkPngSize};
}
inline std::span<const std::uint8_t> keptBarkNormalPng() {
    return {embedded::kBarkNormalPng, embedded::kBarkNormalPngSize};
}

}  // namespace vimble
