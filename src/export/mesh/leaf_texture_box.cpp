/*
 * Measures an outline into a box with an area, then scales points by that box into texture
 * coordinates or turns its corners into a four-point outline.
 */
#include "export/mesh/leaf_texture_box.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace vimble {

LeafBox leafTextureBox(const TLeafShape& shape) {
    assert(shape.LastPoint < kLeafSlots);
    double half_width = 0;
    // Starting both bounds at 0 keeps the base in the box: heights 0.2 to 0.9 give 0 to 0.9.
    double y_min = 0;
    double y_max = 0;
    for (int j = 0; j <= shape.LastPoint; ++j) {
        const auto x = static_cast<double>(shape.X[static_cast<std::size_t>(j)]);
        const auto y = static_cast<double>(shape.Y[static_cast<std::size_t>(j)]);
        half_width = std::max(half_width, std::fabs(x));
        y_min = std::min(y_min, y);
        y_max = std::max(y_max, y);
    }
    const LeafBox fallback;
    LeafBox box;
    // The wider side counts for both: X from -0.2 to 0.5 gives -0.5 to 0.5.
    if (half_width > 0) {
        box.x_min = -half_width;
        box.x_max = half_width;
    } else {
        box.x_min = fallback.x_min;
        box.x_max = fallback.x_max;
    }
    if (y_max > y_min) {
        box.y_min = y_min;
        box.y_max = y_max;
    } else {
        // Both bounds are 0 here, since y_min is never above 0 nor y_max below it, so the box runs
        // from 0 to 1.
        box.y_min = y_min;
        box.y_max = y_min + fallback.height();
    }
    return box;
}

std::array<double, 2> leafTexCoord(const LeafBox& box, double x, double y) {
    // Neither side of the box may be zero. In a symmetric box, x = 0 gives U = 0.5.
    return {(x - box.x_min) / box.width(), (y - box.y_min) / box.height()};
}

std::array<std::array<double, 2>, kLeafSlots> outlineTexCoords(const TLeafShape& shape) {
    assert(shape.LastPoint < kLeafSlots);
    const LeafBox box = leafTextureBox(shape);
    std::array<std::array<double, 2>, kLeafSlots> tex{};
    for (std::size_t j = 0; j <= shape.LastPoint; ++j)
        tex[j] =
            leafTexCoord(box, static_cast<double>(shape.X[j]), static_cast<double>(shape.Y[j]));
    return tex;
}

TLeafShape leafCardShape(const LeafBox& box) {
    TLeafShape card;
    card.LastPoint = 3;
    const double xs[4] = {box.x_min, box.x_max, box.x_max, box.x_min};
    const double ys[4] = {box.y_min, box.y_min, box.y_max, box.y_max};
    for (std::size_t j = 0; j < 4; ++j) {
        card.X[j] = xs[j];
        card.Y[j] = ys[j];
    }
    return card;
}

}  // namespace vimble
