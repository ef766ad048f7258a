/*
 * Bounds of the leaf area, with 0 and kLeafAreaSize both inside: 201 clamps to 200.
 */
#include "edit/leaf_area.h"

#include <algorithm>

namespace vimble {

int16_t clampToLeafArea(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, 0, kLeafAreaSize));
}

bool acceptsDrop(int x, int y) {
    return x >= 0 && y >= 0 && x <= kLeafAreaSize && y <= kLeafAreaSize;
}

}  // namespace vimble
