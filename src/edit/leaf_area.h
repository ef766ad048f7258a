#pragma once
// The 200 x 200 pixel area of the leaf shape editor in which the user leaf's
// outline points are placed. A point's position is the top-left pixel of its
// marker; 100 pixels are one leaf unit.

#include <cstdint>

namespace vimble {

struct PixelPoint {
    int16_t x = 0;
    int16_t y = 0;

    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

inline constexpr int kLeafAreaSize = 200;
inline constexpr int kPixelsPerLeafUnit = 100;
inline constexpr PixelPoint kLeafAreaCentre{100, 100};

// Every placed point stays inside the area, its edges included.
int16_t clampToLeafArea(int64_t v);

// Whether a dragged marker may be dropped with the pointer at (x, y),
// measured from the top-left corner of the control under the pointer: only
// inside the leaf area, not on the strips beside and below it.
bool acceptsDrop(int x, int y);

}  // namespace vimble
