#include "edit/thumbnail.h"

#include <algorithm>
#include <cassert>

#include "tree/numeric.h"

namespace vimble {

int thumbnailCell(int column) {
    assert(column >= 0 && column < kThumbnailWidth);
    return static_cast<int>(roundHalfEven(column * 100.0L / kThumbnailWidth));
}

int thumbnailBoundary(int value) {
    return static_cast<int>(roundHalfEven((1 - value / 200.0L) * kThumbnailHeight));
}

ThumbnailColumn thumbnailColumn(const ThumbnailValues& values, int column) {
    const int cell = thumbnailCell(column);
    const int y = thumbnailBoundary(values[static_cast<std::size_t>(cell)]);
    // Above 200 the white stroke runs upwards out of the picture and the
    // black one covers the whole column.
    return ThumbnailColumn{cell, std::clamp(y, 0, kThumbnailHeight)};
}

}  // namespace vimble
