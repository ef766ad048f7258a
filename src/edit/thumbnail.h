#pragma once
// The geometry of a profile thumbnail: a 60 x 40 bar graph of a profile in
// which each column shows one cell, white above the value and black below.
// Only 60 of the 100 cells fit, so each column shows the nearest cell.

#include <array>
#include <cstdint>

#include "tree/profile.h"

namespace vimble {

inline constexpr int kThumbnailWidth = 60;
inline constexpr int kThumbnailHeight = 40;

// The thumbnail's own copy of a profile's cells (the sum is never copied).
using ThumbnailValues = std::array<uint8_t, kProfileCells>;

// The cell a column shows: round(x * 100 / 60), which is never an exact half.
int thumbnailCell(int column);

// The row where a value's white part ends and its black part starts:
// round((1 - v / 200) * 40); 0 for 200 and negative above it.
int thumbnailBoundary(int value);

// One column as the two pen strokes leave it: white from row 0 down to the
// boundary, then black from the boundary to the bottom, end points excluded.
// So rows [0, white_rows) are white and [white_rows, 40) black.
struct ThumbnailColumn {
    int cell = 0;
    int white_rows = 0;
};
ThumbnailColumn thumbnailColumn(const ThumbnailValues& values, int column);

}  // namespace vimble
