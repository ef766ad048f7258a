/*
 * Checks how a 100-cell profile is reduced to a thumbnail 60 columns wide: which cell a column
 * shows, at which row a value's boundary lies, and how many white rows that leaves above the
 * black.
 */
#include "edit/thumbnail.h"

#include <gtest/gtest.h>

#include <set>

namespace vimble {
namespace {

// Column x shows the cell nearest to x * 5 / 3, so column 59 takes 98.33 to 98.
TEST(Thumbnail, ColumnsShowTheNearestCellAndSkipForty) {
    EXPECT_EQ(thumbnailCell(0), 0);
    EXPECT_EQ(thumbnailCell(1), 2);  // 1.67
    EXPECT_EQ(thumbnailCell(2), 3);  // 3.33
    EXPECT_EQ(thumbnailCell(3), 5);
    EXPECT_EQ(thumbnailCell(59), 98);
    std::set<int> shown;
    for (int x = 0; x < kThumbnailWidth; ++x)
        shown.insert(thumbnailCell(x));
    EXPECT_EQ(shown.size(), 60u);
    EXPECT_FALSE(shown.contains(1));
    EXPECT_FALSE(shown.contains(99));
}

TEST(Thumbnail, BoundaryRowOfAValue) {
    struct Case {
        int value, row;
    };
    // The row is 40 - value / 5, rounded: 199 gives 0.2 and so 0, while 255 gives -11, above the
    // top.
    for (const Case c : {Case{0, 40}, Case{1, 40}, Case{100, 20}, Case{150, 10}, Case{199, 0},
                         Case{200, 0}, Case{255, -11}, Case{5, 39}})
        EXPECT_EQ(thumbnailBoundary(c.value), c.row) << c.value;
}

TEST(Thumbnail, AColumnIsWhiteAboveTheValueAndBlackBelow) {
    ThumbnailValues v{};
    v[0] = 100;
    v[2] = 200;
    v[3] = 255;  // above the scale: the black stroke covers the column
    EXPECT_EQ(thumbnailColumn(v, 0).white_rows, 20);
    // Column 1 shows cell 2, not cell 1, hence the 200 stored there.
    EXPECT_EQ(thumbnailColumn(v, 1).white_rows, 0);
    EXPECT_EQ(thumbnailColumn(v, 2).white_rows, 0);
    EXPECT_EQ(thumbnailColumn(v, 3).white_rows, kThumbnailHeight);  // cell 5 is 0
    EXPECT_EQ(thumbnailColumn(v, 2).cell, 3);
}

}  // namespace
}  // namespace vimble
