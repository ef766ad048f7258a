/*
 * Checks how a leaf outline is drawn on a pixel area running from 0 to 200 both ways, and how it
 * turns into the shape a tree keeps. Placed points are snapped to a grid and clamped into the
 * area, then held in order behind a base point. Storing measures them from the base, 100 pixels to
 * a unit with y pointing up, and empties the outline; loading goes the other way. The base
 * therefore has to be in place before points are stored or loaded, and it stays where it is
 * through both.
 */
#include "edit/leaf_outline.h"

#include <gtest/gtest.h>

#include <string>

#include "edit/leaf_area.h"
#include "edit/leaf_grid.h"
#include "tree/error.h"
#include "tree/leaf_shape.h"
#include "tree/level.h"
#include "tree/numeric.h"

namespace vimble {
namespace {

// For tests that need a point to stay on the pixel it was given, such as (130, 70).
constexpr GridSnap kNoSnap{};

// An outline as the editor window starts it: the base placed at the centre.
LeafOutline centredOutline(GridSnap snap = kNoSnap) {
    // A new outline already has its base point, so it is moved here, not inserted. The move obeys
    // the snap, which can pull the base off the centre.
    LeafOutline outline;
    outline.MovePoint(outline.BasePoint(), kLeafAreaCentre.x, kLeafAreaCentre.y, snap);
    return outline;
}

// Starts at 1 because index 0 is the base, which is not part of the stored shape.
std::vector<PixelPoint> outlinePositions(const LeafOutline& outline) {
    std::vector<PixelPoint> out;
    for (int i = 1; i < outline.CountPoints(); ++i)
        out.push_back(outline.position(*outline.PointAt(i)));
    return out;
}

// Builds an expected shape with the coordinates as given, not rounded to the six-byte form, so
// callers round values such as 0.2 themselves. It needs at least one point and no more than the
// shape has slots.
TLeafShape shapeOf(std::initializer_list<std::pair<long double, long double>> points) {
    TLeafShape shape;
    int i = 0;
    for (const auto& [x, y] : points) {
        shape.X[i] = x;
        shape.Y[i] = y;
        ++i;
    }
    // The index of the last used slot, not a count: three points give 2.
    shape.LastPoint = static_cast<uint8_t>(i - 1);
    return shape;
}

// ------------------------------------------------------------ snapping

TEST(LeafGrid, SnapsHalvesToTheEvenMultipleThenClamps) {
    // A value halfway between two multiples goes to the even one: 30 / 20 = 1.5 gives 2, so 40,
    // and 50 / 20 = 2.5 also gives 2. Clamping comes last, so -15 snaps to -20 and ends at 0.
    const struct {
        int16_t interval;
        int64_t in;
        int16_t out;
    } cases[] = {
        {20, 10, 0},   {20, 30, 40},   {20, 50, 40},
        {20, 55, 60},  {20, 200, 200}, {30, 199, 200},  // snaps to 210, then clamped: off the grid
        {30, 100, 90}, {30, 44, 30},   {30, 45, 60},    // 45 / 30 = 1.5 -> 2
        {20, -15, 0},  {20, 260, 200},
    };
    for (const auto& c : cases) {
        // The same value goes in for x and y, which checks that both axes follow one rule.
        const PixelPoint p = placePoint(c.in, c.in, GridSnap{true, c.interval});
        EXPECT_EQ(p, (PixelPoint{c.out, c.out})) << c.interval << ": " << c.in;
    }
}

TEST(LeafGrid, NoSnappingWhenOffOrWithIntervalZero) {
    for (const GridSnap snap : {GridSnap{false, 20}, GridSnap{true, 0}}) {
        // 37 is on no multiple of 20 and stays put. The clamp still works without snapping, as -1
        // and 201 on the next line show.
        EXPECT_EQ(placePoint(37, 199, snap), (PixelPoint{37, 199}));
        EXPECT_EQ(placePoint(-1, 201, snap), (PixelPoint{0, 200}));
    }
}

TEST(LeafGrid, StartingIntervalReplacesZeroAndAboveHundred) {
    // Only 0 and values above 100 are replaced by 20. A negative interval passes through
    // unchanged, and gridLinePositions then gives no lines for it.
    const struct {
        int16_t in, out;
    } cases[] = {{0, 20}, {101, 20}, {32767, 20}, {100, 100}, {1, 1}, {10, 10}, {-5, -5}};
    for (const auto& c : cases)
        EXPECT_EQ(usableGridInterval(c.in), c.out) << c.in;
}

// Three outcomes are told apart: a positive number is returned, a whole number of zero or less
// gives nullopt, and text that is no integer or does not fit in 16 bits throws. So -4 is quietly
// turned down, while -32769, one below the smallest 16-bit value, is an error.
TEST(LeafGrid, IntervalAnswer) {
    EXPECT_EQ(parseGridInterval("30"), 30);
    EXPECT_EQ(parseGridInterval(" 250 "), 250);  // no upper limit
    EXPECT_EQ(parseGridInterval("0"), std::nullopt);
    EXPECT_EQ(parseGridInterval("-4"), std::nullopt);
    const struct {
        const char* text;
        const char* error;
    } failures[] = {
        {"abc", "'abc' is not a valid integer value"},
        {"2.5", "'2.5' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
        {"40000", "Range check error"},
        {"-32769", "Range check error"},
    };
    // ADD_FAILURE is reached only when nothing was thrown; without it an accepted text would pass
    // unnoticed.
    for (const auto& f : failures) {
        try {
            parseGridInterval(f.text);
            ADD_FAILURE() << f.text << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), f.error);
        }
    }
}

// Lines start at 0 and run as far as 200, both ends included, which makes 201 of them for an
// interval of 1. With 30 the last is 180, since 210 would lie outside.
TEST(LeafGrid, LinePositions) {
    EXPECT_EQ(gridLinePositions(50), (std::vector<int>{0, 50, 100, 150, 200}));
    EXPECT_EQ(gridLinePositions(30), (std::vector<int>{0, 30, 60, 90, 120, 150, 180}));
    EXPECT_EQ(gridLinePositions(250), (std::vector<int>{0}));
    EXPECT_TRUE(gridLinePositions(0).empty());
    EXPECT_TRUE(gridLinePositions(-10).empty());
    EXPECT_EQ(gridLinePositions(1).size(), 201u);
}

// The edges 0 and 200 belong to the area, matching the range placements are clamped to. A drop
// outside is turned down, not clamped.
TEST(LeafArea, DropsOnlyInsideTheLeafArea) {
    EXPECT_TRUE(acceptsDrop(0, 0));
    EXPECT_TRUE(acceptsDrop(200, 200));
    EXPECT_FALSE(acceptsDrop(201, 50));  // the strip beside the area
    EXPECT_FALSE(acceptsDrop(50, 205));  // the strip below it
    EXPECT_FALSE(acceptsDrop(-1, 50));
}

// ------------------------------------------------------------ point list

TEST(LeafOutline, BaseSnapsWhenPlacedWithSnappingOn) {
    EXPECT_EQ(centredOutline().position(0), kLeafAreaCentre);
    // 100 / 30 = 3.33 rounds to 3.
    const LeafOutline outline = centredOutline(GridSnap{true, 30});
    EXPECT_EQ(outline.position(outline.BasePoint()), (PixelPoint{90, 90}));
}

TEST(LeafOutline, InsertsAfterTheNthPoint) {
    LeafOutline outline = centredOutline();
    // CountPoints includes the base, so passing it as the position appends: one past the last
    // index counts as the end.
    const auto a = outline.InsertPoint(outline.CountPoints(), 10, 10, kNoSnap);
    const auto b = outline.InsertPoint(outline.CountPoints(), 20, 20, kNoSnap);
    const auto c = outline.InsertPoint(1, 15, 15, kNoSnap);   // right after a
    const auto d = outline.InsertPoint(-3, 5, 5, kNoSnap);    // after the base
    const auto e = outline.InsertPoint(40, 30, 30, kNoSnap);  // past the end: last
    ASSERT_TRUE(a && b && c && d && e);
    // Grows as base a, base a b, base a c b, base d a c b, and finally e at the end.
    EXPECT_EQ(outline.ids(), (std::vector<int>{outline.BasePoint(), *d, *a, *c, *b, *e}));
    EXPECT_EQ(outline.IndexOfPoint(*c), 3);
    EXPECT_EQ(outline.PointAt(0), outline.BasePoint());
    // The two ends differ: an index below zero means the base, whereas one past the last point
    // gives nothing.
    EXPECT_EQ(outline.PointAt(-1), outline.BasePoint());
    EXPECT_EQ(outline.PointAt(5), e);
    EXPECT_EQ(outline.PointAt(6), std::nullopt);
}

// Removing the selected point must drop the selection as well, or it would refer to a point that
// is gone.
TEST(LeafOutline, RemoveAndClearKeepTheBase) {
    LeafOutline outline = centredOutline();
    const auto a = outline.InsertPoint(1, 10, 10, kNoSnap);
    const auto b = outline.InsertPoint(2, 20, 20, kNoSnap);
    outline.selectPoint(a);
    outline.RemovePoint(a);
    EXPECT_EQ(outline.SelectedPoint(), std::nullopt);
    EXPECT_EQ(outline.ids(), (std::vector<int>{outline.BasePoint(), *b}));

    // The base, no point at all and a point already removed are each ignored, so the count stays
    // at the base plus b.
    outline.RemovePoint(outline.BasePoint());
    outline.RemovePoint(std::nullopt);
    outline.RemovePoint(*a);  // already gone
    EXPECT_EQ(outline.CountPoints(), 2);

    outline.selectPoint(outline.BasePoint());
    outline.ClearPoints();
    EXPECT_EQ(outline.CountPoints(), 1);
    // Clearing leaves a selection on the base alone, because that point survives.
    EXPECT_EQ(outline.SelectedPoint(), outline.BasePoint());
    EXPECT_EQ(outline.position(outline.BasePoint()), kLeafAreaCentre);
}

// The limit of seven does not count the base, so a full outline reports 8 points and stores slots
// 0 to 6.
TEST(LeafOutline, RefusesAnEighthPoint) {
    LeafOutline outline = centredOutline();
    for (int i = 0; i < LeafOutline::kMaxOutlinePoints; ++i)
        ASSERT_TRUE(outline.InsertPoint(outline.CountPoints(), 10 * i, 0, kNoSnap));
    EXPECT_TRUE(outline.isFull());
    EXPECT_EQ(outline.InsertPoint(outline.CountPoints(), 0, 0, kNoSnap), std::nullopt);
    EXPECT_EQ(outline.CountPoints(), 8);
    const auto shape = outline.StoreLeafShape();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->LastPoint, 6);
    // Measured from the base at (100, 100): x is (60 - 100) / 100 = -0.4 and y is (100 - 0) / 100
    // = 1.
    EXPECT_EQ(shape->X[6], roundToReal48(-0.4L));  // the seventh, at (60, 0)
    EXPECT_EQ(shape->Y[6], 1);
}

// ------------------------------------------------------------ store and load

TEST(LeafOutline, TwoPointsAtTheCornerStoreAsMinusOneOne) {
    // Two points on the same pixel stay two points. The corner (0, 0) lies 100 pixels left of the
    // base and 100 above it, which gives (-1, 1).
    LeafOutline outline = centredOutline();
    outline.InsertPoint(outline.CountPoints(), 0, 0, kNoSnap);
    outline.InsertPoint(outline.CountPoints(), 0, 0, kNoSnap);
    const auto shape = outline.StoreLeafShape();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->LastPoint, 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(shape->X[i], -1);
        EXPECT_EQ(shape->Y[i], 1);
    }
    // Slots past LastPoint are zero, so equal outlines give equal shapes.
    for (int i = 2; i < kLeafSlots; ++i)
        EXPECT_TRUE(shape->X[i] == 0 && shape->Y[i] == 0) << "slot " << i;
    EXPECT_EQ(outline.CountPoints(), 1);  // storing empties the outline
}

TEST(LeafOutline, ThreePointsStoreAndComeBack) {
    LeafOutline outline = centredOutline();
    const std::vector<PixelPoint> placed{{100, 0}, {150, 100}, {100, 150}};
    for (const PixelPoint p : placed)
        outline.InsertPoint(outline.CountPoints(), p.x, p.y, kNoSnap);
    const auto shape = outline.StoreLeafShape();
    ASSERT_TRUE(shape);
    // Halves and whole numbers are exact in binary, so the expected shape needs no rounding here.
    // The pixel (100, 150) lies below the base and so gets y = -0.5.
    EXPECT_EQ(*shape, shapeOf({{0, 1}, {0.5L, 0}, {0, -0.5L}}));

    // Storing emptied the outline but left the base at the centre, so the same pixels come back.
    outline.LoadLeafShape(*shape);
    EXPECT_EQ(outlinePositions(outline), placed);
}

TEST(LeafOutline, StoredCoordinatesAreRoundedSixByteReals) {
    LeafOutline outline = centredOutline();
    outline.InsertPoint(1, 130, 70, kNoSnap);  // 0.3 has no exact binary form
    const auto shape = outline.StoreLeafShape();
    ASSERT_TRUE(shape);
    // Both come to 0.3, from (130 - 100) / 100 and (100 - 70) / 100. Comparing with plain 0.3L
    // would fail, as the stored value has fewer bits.
    EXPECT_EQ(shape->X[0], roundToReal48(0.3L));
    EXPECT_EQ(shape->Y[0], roundToReal48(0.3L));
}

TEST(LeafOutline, ADraggedBaseKeepsTheShapeWhenOpenedAndClosed) {
    LeafOutline outline = centredOutline();
    // Moved before the point is inserted, yet only the base's place at the time of storing
    // matters: (120, 50) lies straight above it, hence x = 0 and y = 0.5.
    outline.MovePoint(outline.BasePoint(), 120, 100, kNoSnap);
    outline.InsertPoint(1, 120, 50, kNoSnap);
    const auto first = outline.StoreLeafShape();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, shapeOf({{0, 0.5L}}));

    // Opened again: the point comes back above the base, not above the centre.
    TLeafShape two = shapeOf({{0, 0.5L}, {-0.2L, 0}});
    // Rounded beforehand because the shape is compared with what StoreLeafShape gives back, which
    // is rounded. On loading, -0.2 lands at 120 - 20 = 100.
    two.X[1] = roundToReal48(two.X[1]);
    outline.LoadLeafShape(two);
    EXPECT_EQ(outlinePositions(outline), (std::vector<PixelPoint>{{120, 50}, {100, 100}}));
    EXPECT_EQ(outline.StoreLeafShape(), two);
}

TEST(LeafOutline, LoadingKeepsExactPositionsWithSnappingOn) {
    // The placements a user makes snap; opening a leaf must not move it.
    LeafOutline outline = centredOutline(GridSnap{true, 20});
    const TLeafShape shape = shapeOf({{0.02L, 0.5L}, {0.5L, 0.14L}});
    TLeafShape stored = shape;
    for (int i = 0; i <= 1; ++i) {
        stored.X[i] = roundToReal48(stored.X[i]);
        stored.Y[i] = roundToReal48(stored.Y[i]);
    }
    outline.LoadLeafShape(stored);
    // 0.02 comes out at 100 + 2 = 102 and 0.14 at 100 - 14 = 86. Snapping to 20 would have made
    // them 100 and 80, and storing would then have changed the leaf.
    EXPECT_EQ(outlinePositions(outline), (std::vector<PixelPoint>{{102, 50}, {150, 86}}));
    EXPECT_EQ(outline.StoreLeafShape(), stored);
}

TEST(LeafOutline, StoredCoordinatesStayWithinMinusOneToOne) {
    // With the base in a corner the far corner is two units away; a property
    // file can only carry -1..1 (larger values failed with a range error).
    LeafOutline outline;
    // The base goes to the lower left corner, so the first point is (2, 2) units away and is cut
    // to (1, 1). In the second only x, at 1.5, is cut, while y = 30 / 100 stays 0.3.
    outline.MovePoint(outline.BasePoint(), 0, 200, kNoSnap);
    outline.InsertPoint(1, 200, 0, kNoSnap);
    outline.InsertPoint(2, 150, 170, kNoSnap);
    const auto shape = outline.StoreLeafShape();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->X[0], 1);
    EXPECT_EQ(shape->Y[0], 1);
    EXPECT_EQ(shape->X[1], 1);
    EXPECT_EQ(shape->Y[1], roundToReal48(0.3L));
    TLevel level1{};
    // Writing the shape into a level must accept the limited values without a range error.
    EXPECT_NO_THROW(writeUserLeafBlock(level1, *shape));
}

TEST(LeafOutline, LoadsNothingFromASinglePoint) {
    LeafOutline outline = centredOutline();
    TLeafShape initial;  // the user leaf at start-up: one point (0, 0)
    outline.LoadLeafShape(initial);
    EXPECT_EQ(outline.CountPoints(), 1);
    // A base without outline points makes no leaf, so there is nothing to store and no shape is
    // returned.
    EXPECT_EQ(outline.StoreLeafShape(), std::nullopt);
}

TEST(LeafOutline, LoadReplacesTheOutlineAndClampsIntoTheArea) {
    LeafOutline outline = centredOutline();
    outline.InsertPoint(1, 10, 10, kNoSnap);
    // A user leaf from a property file may reach 4 units; a corrupt one
    // may claim more slots than a leaf has.
    TLeafShape shape = shapeOf({{4.1L, -3}, {-1e9L, 1e9L}});
    // More than the slots that exist; loading has to stop at kLeafSlots, or it would read past the
    // arrays.
    shape.LastPoint = 200;
    outline.LoadLeafShape(shape);
    ASSERT_EQ(outline.CountPoints(), 1 + kLeafSlots);
    const auto at = outlinePositions(outline);
    // 4.1 units to the right would be pixel 510 and 3 units down pixel 400, both cut to 200. The
    // huge values end at 0 in the same way, and the unused slots, being zero, land on the base at
    // the centre. The earlier point at (10, 10) is gone.
    EXPECT_EQ(at[0], (PixelPoint{200, 200}));
    EXPECT_EQ(at[1], (PixelPoint{0, 0}));
    EXPECT_EQ(at[2], kLeafAreaCentre);
}

}  // namespace
}  // namespace vimble
