#pragma once
// The leaf shape editor's grid: snapping of placed points, the positions of
// the grid lines and the check of a new interval typed by the user.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "edit/leaf_area.h"

namespace vimble {

// How placements snap: only when `on` and the interval is not 0.
struct GridSnap {
    bool on = false;
    int16_t interval = 0;
};

// The multiple of the interval nearest to v, a half to the even multiple
// (with 20: 10 -> 0, 30 -> 40, 50 -> 40); v itself when snapping is off.
int64_t snapToGrid(int64_t v, GridSnap snap);

// Where a point asked for at (x, y) lands: snapped, then clamped into the
// leaf area (so 199 snaps to 210 with 30 and ends at 200, off the grid).
PixelPoint placePoint(int64_t x, int64_t y, GridSnap snap);

// The interval the editor starts with: one of 0 or above 100, as an old or
// hand-edited settings file may hold, becomes 20.
int16_t usableGridInterval(int16_t interval);

// The answer of the grid dialog as a new interval, or nothing when it is 0
// or less (the old interval stays). Text that is not an integer throws
// "'<text>' is not a valid integer value", a number beyond 16 bits
// "Range check error"; either way nothing changes.
std::optional<int16_t> parseGridInterval(std::string_view text);

// Positions of the grid lines, across and down alike: 0, interval,
// 2 x interval ... up to the area's far edge; none for an interval of 0 or less.
std::vector<int> gridLinePositions(int16_t interval);

}  // namespace vimble
