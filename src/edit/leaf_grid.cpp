/*
 * Arithmetic of the editor's grid, kept free of state: the caller passes the snap setting each
 * time. Placement snaps first and clamps second, so the area's bounds win over the grid.
 */
#include "edit/leaf_grid.h"

#include "tree/numeric.h"

namespace vimble {

int64_t snapToGrid(int64_t v, GridSnap snap) {
    if (!snap.on || snap.interval == 0)
        return v;
    // The division must be a real one: 35 with 20 is 1.75 steps, rounded to 2 and so 40, where
    // integer division would give 20.
    const long double steps = static_cast<long double>(v) / snap.interval;
    return roundToInt64(steps) * snap.interval;
}

PixelPoint placePoint(int64_t x, int64_t y, GridSnap snap) {
    return {clampToLeafArea(snapToGrid(x, snap)), clampToLeafArea(snapToGrid(y, snap))};
}

int16_t usableGridInterval(int16_t interval) {
    constexpr int16_t kFallback = 20;
    constexpr int16_t kLargest = 100;
    return interval == 0 || interval > kLargest ? kFallback : interval;
}

std::optional<int16_t> parseGridInterval(std::string_view text) {
    // A 16-bit integer is read first; only then is it judged.
    const auto value = narrow<int16_t>(parseInteger(text));
    if (value <= 0)
        return std::nullopt;
    return static_cast<int16_t>(value);
}

std::vector<int> gridLinePositions(int16_t interval) {
    std::vector<int> lines;
    if (interval <= 0)
        return lines;
    // With 30 the last line is at 180, since 210 lies past the edge.
    for (int t = 0; t <= kLeafAreaSize; t += interval)
        lines.push_back(t);
    return lines;
}

}  // namespace vimble
