/*
 * Checks the operations that fill or reshape a profile's 100 cells in place: constant, line, bell
 * curve, quantizing and averaging. Expected cells are written out as numbers, because rounding
 * decides many of them and a formula repeated here could repeat a mistake. keptCells() and total()
 * cover the cells not listed one by one. The last tests fix what the operations must leave alone:
 * the whole profile for a degenerate parameter, and the sum word.
 */
#include "tree/profile.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tree/numeric.h"

namespace vimble {
namespace {

TProfile constant(uint8_t v) {
    TProfile p;
    ConstProfile(p, v);
    return p;
}

// A kept cell is recognised by being non-zero, so the source profile must have no zeros of its
// own; constant(200) meets that.
std::vector<int> keptCells(const TProfile& p) {
    std::vector<int> cells;
    for (int i = 0; i < kProfileCells; ++i)
        if (p.values[i] != 0)
            cells.push_back(i);
    return cells;
}

int total(const TProfile& p) {
    return std::accumulate(p.values.begin(), p.values.end(), 0);
}

TEST(Profile, GaussAtTheDefaultDeviation) {
    TProfile p;
    GaussProfile(p, GeneratorSettings().Deviation);
    EXPECT_EQ(p.values[0], 1);
    EXPECT_EQ(p.values[25], 50);
    EXPECT_EQ(p.values[40], 160);
    EXPECT_EQ(p.values[50], 199);
    EXPECT_EQ(p.values[75], 50);
    EXPECT_EQ(p.values[99], 1);
    // The total guards the cells that are not listed above.
    EXPECT_EQ(total(p), 7496);
}

TEST(Profile, GaussWideAndNarrow) {
    TProfile wide;
    GaussProfile(wide, roundToReal48(1.0L));
    // The peak is at cell 50, which is 50 cells from the first but only 49 from the last. The last
    // cell is therefore slightly higher, 123 against 121.
    EXPECT_EQ(wide.values[0], 121);
    EXPECT_EQ(wide.values[50], 199);
    EXPECT_EQ(wide.values[99], 123);

    // The curve's formula, not a hand-drawn spike: the neighbours of the peak
    // keep small values.
    TProfile narrow_one;
    GaussProfile(narrow_one, roundToReal48(0.05L));
    EXPECT_EQ(narrow_one.values[50], 199);
    EXPECT_EQ(narrow_one.values[49], 184);
    EXPECT_EQ(narrow_one.values[0], 0);
    EXPECT_EQ(narrow_one.values[40], 0);

    // A negative deviation is the same curve.
    TProfile negative;
    GaussProfile(negative, roundToReal48(-1.0L));
    EXPECT_EQ(negative.values, wide.values);
}

// The 100 cells span 99 steps, so cell i holds i * 200 / 99 rounded: cell 49 gives 98.99, stored
// as 99, and cell 50 gives 101.01, stored as 101.
TEST(Profile, Lines) {
    TProfile up, down;
    LinProfile(up, true);
    LinProfile(down, false);
    const int cells[] = {0, 1, 48, 49, 50, 51, 97, 98, 99};
    const int rising[] = {0, 2, 97, 99, 101, 103, 196, 198, 200};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(up.values[cells[i]], rising[i]) << cells[i];
        EXPECT_EQ(down.values[cells[i]], 200 - rising[i]) << cells[i];
    }
}

TEST(Profile, QuantizeKeepsEvenlySpacedCells) {
    const struct {
        int16_t q;
        std::vector<int> kept;
    } cases[] = {
        {1, {0}},
        {2, {0, 50}},
        {3, {0, 34, 67}},
        {7, {0, 15, 29, 43, 58, 72, 86}},
        {10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        // Here the rounding of the running 6-byte real decides.
        {12, {0, 9, 17, 25, 34, 42, 50, 59, 67, 75, 84, 92}},
        {15, {0, 7, 14, 20, 27, 34, 40, 47, 54, 61, 67, 74, 80, 87, 94}},
        {24, {0,  5,  9,  13, 17, 21, 25, 30, 34, 38, 42, 46,
              51, 55, 59, 63, 67, 71, 75, 80, 84, 88, 92, 96}},
        {30, {0,  4,  7,  10, 14, 17, 20, 24, 27, 31, 34, 37, 40, 44, 47,
              50, 54, 57, 60, 64, 67, 70, 74, 77, 80, 84, 87, 91, 94, 97}},
    };
    for (const auto& c : cases) {
        TProfile p = constant(200);
        QuantizeProfile(p, c.q);
        EXPECT_EQ(keptCells(p), c.kept) << "q = " << c.q;
    }
    // From 100 on the step is at most one cell, so nothing is cleared.
    for (int16_t q : {100, 150}) {
        TProfile p = constant(200);
        QuantizeProfile(p, q);
        EXPECT_EQ(keptCells(p).size(), 100u) << "q = " << q;
    }
}

TEST(Profile, QuantizeKeepsTheOldValues) {
    TProfile p;
    LinProfile(p, true);
    QuantizeProfile(p, 2);
    EXPECT_EQ(p.values[0], 0);
    EXPECT_EQ(p.values[50], 101);
    EXPECT_EQ(total(p), 101);
}

TEST(Profile, Average) {
    TProfile spike;
    spike.values[50] = 200;
    // The window reaches one cell to either side, and 200 / 3 rounds to 67. Averages must use the
    // old values: with cell 49 already replaced by 67, cell 50 would get (67 + 200 + 0) / 3 = 89.
    AverageProfile(spike, 1);
    EXPECT_EQ(spike.values[49], 67);
    EXPECT_EQ(spike.values[50], 67);
    EXPECT_EQ(spike.values[51], 67);
    EXPECT_EQ(total(spike), 201);

    // The window is cut at the ends, and halves go to the even neighbour.
    TProfile ends;
    ends.values[0] = 1;
    ends.values[1] = 2;
    AverageProfile(ends, 1);
    EXPECT_EQ(ends.values[0], 2);  // (1 + 2) / 2 = 1.5
    TProfile low;
    low.values[1] = 1;
    AverageProfile(low, 1);
    EXPECT_EQ(low.values[0], 0);  // (0 + 1) / 2 = 0.5

    // A full window adds 27 cells of 77, or 2079, so the running sum needs more than a byte.
    TProfile flat = constant(77);
    AverageProfile(flat, 13);
    EXPECT_EQ(flat, constant(77));

    TProfile ramp;
    LinProfile(ramp, true);
    // A reach of 99 covers the whole profile from either end, so the first and last cells get the
    // same average.
    AverageProfile(ramp, 99);
    EXPECT_EQ(keptCells(ramp).size(), 100u);
    EXPECT_EQ(ramp.values[0], ramp.values[99]);
}

TEST(Profile, DegenerateParametersLeaveTheProfileAlone) {
    TProfile ramp;
    LinProfile(ramp, true);
    TProfile p = ramp;
    // Only zero is degenerate here; a negative deviation draws the same curve as its positive.
    GaussProfile(p, 0);
    QuantizeProfile(p, 0);
    QuantizeProfile(p, -5);
    AverageProfile(p, 0);
    AverageProfile(p, -3);
    EXPECT_EQ(p, ramp);
}

TEST(Profile, OperationsLeaveTheSumWord) {
    TProfile p;
    p.sum = 1234;
    ConstProfile(p, 200);
    LinProfile(p, true);
    GaussProfile(p, 0.3L);
    QuantizeProfile(p, 10);
    AverageProfile(p, 3);
    // The sum is carried along as stored data and is not recomputed, so it cannot be taken for the
    // total of the cells.
    EXPECT_EQ(p.sum, 1234);
}

}  // namespace
}  // namespace vimble
