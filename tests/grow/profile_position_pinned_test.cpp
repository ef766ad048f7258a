// A position drawn from a profile, pinned with scripted numbers: children
// and leaf turns both come from it, so its rounding, its walk over the cells
// and its divisor of 99 decide where every child and leaf of a tree sits.

#include <gtest/gtest.h>

#include "grow/geometry.h"
#include "tree/profile.h"
#include "tree/random.h"

namespace vimble {
namespace {

TEST(ProfilePositionPinned, ScriptedDrawsLandInTheCellTheWalkFinds) {
    // Cells 0, 30 and 31 hold 10, 7 and 15, the others 0: the sum S is 32,
    // the target T = r1 * 32 rounded half to even, and the walk adds cells
    // while the running total is below T, then steps back one cell. Totals
    // after cells 0, 30 and 31 are 10, 17 and 32. Multiples of 1/32 make
    // exact halves.
    TProfile three;
    three.values[0] = 10;
    three.values[30] = 7;
    three.values[31] = 15;
    TProfile flat;
    ConstProfile(flat, 200);  // S = 20000, 200 more after every cell

    const struct {
        const char* name;
        const TProfile& profile;
        double r1, r2, lo, hi, expected;
    } cases[] = {
        // T = 0: no cell is added and cell 0 is taken.
        {"target zero", three, 0.0, 0.25, 0, 99, 0.25},
        // T = 10 is reached by cell 0 alone: the walk stops after it.
        {"first cell exactly", three, 10.0 / 32, 0.5, 0, 99, 0.5},
        // T = 11: cell 0 falls short, cells 1..30 bring it to 17: cell 30.
        {"just past the first cell", three, 11.0 / 32, 0.5, 0, 99, 30.5},
        // 10.75 rounds to 11, it is not cut to 10.
        {"rounded, not cut", three, 10.75 / 32, 0.0, 0, 99, 30.0},
        // 10.5 goes to the even 10 (cell 0), 17.5 to the even 18 (cell 31).
        {"half to even, down", three, 10.5 / 32, 0.0, 0, 99, 0.0},
        {"half to even, up", three, 17.5 / 32, 0.0, 0, 99, 31.0},
        // T = 32 needs every cell: cell 31.
        {"whole sum", three, 0.999, 0.0, 0, 99, 31.0},
        // T = 2000 is reached after cells 0..9: cell 9 of [0, 2), which the
        // divisor 99 starts at 9/99 * 2.
        {"divisor 99", flat, 0.1, 0.0, 0, 2, 9.0 / 99 * 2},
        {"offset range", flat, 0.1, 0.5, 3, 5, 3 + 9.5 / 99 * 2},
        // Cell 99 starts at hi and is held there.
        {"cell 99 is hi", flat, 0.9999, 0.75, 0, 2, 2},
    };
    for (const auto& c : cases) {
        Random rnd = Random::scripted({c.r1, c.r2});
        EXPECT_DOUBLE_EQ(RandomProfilePosition(c.profile, c.lo, c.hi, rnd), c.expected) << c.name;
        EXPECT_EQ(rnd.remaining(), 0u) << c.name;
    }
}

}  // namespace
}  // namespace vimble
