/*
 * Checks how drawProfileLine writes the straight stroke from a press point to a release point,
 * both given as {cell, value}, into a TProfile. The tests start from a profile filled with a
 * marker, draw one stroke and compare the cells it covers. The strokes with fixed ends also
 * confirm that the cells outside still hold the marker.
 */
#include "edit/profile_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vimble {
namespace {

constexpr uint8_t kUntouched = 7;

TProfile untouched() {
    TProfile p;
    p.values.fill(kUntouched);
    p.sum = 1234;
    return p;
}

// Both ends are included, hence the + 1: 20 to 80 gives 61 cells. As int, a failed comparison
// prints plain numbers.
std::vector<int> cells(const TProfile& p, int from, int to) {
    return std::vector<int>(p.values.begin() + from, p.values.begin() + to + 1);
}

void expectUntouchedOutside(const TProfile& p, int from, int to) {
    for (int i = 0; i < kProfileCells; ++i) {
        if (i < from || i > to) {
            EXPECT_EQ(p.values[i], kUntouched) << "cell " << i;
        }
    }
}

TEST(ProfileLine, ReleaseLeftOfThePressDrawsTheSameLine) {
    TProfile p = untouched();
    drawProfileLine(p, {80, 0}, {20, 120});
    std::vector<int> falling;
    // Cell 20 holds the release value 120 and cell 80 the press value 0, a drop of 2 per cell over
    // 60 cells.
    for (int v = 120; v >= 0; v -= 2)
        falling.push_back(v);
    EXPECT_EQ(cells(p, 20, 80), falling);
    expectUntouchedOutside(p, 20, 80);
    EXPECT_EQ(p.sum, 1234);  // the sum waits for the editor to close
}

TEST(ProfileLine, PressAndReleaseInOneCellSetTheValueOfThePress) {
    TProfile p = untouched();
    drawProfileLine(p, {30, 50}, {30, 150});
    EXPECT_EQ(p.values[30], 50);
    expectUntouchedOutside(p, 30, 30);
}

TEST(ProfileLine, HalvesGoToTheEvenValue) {
    TProfile p = untouched();
    drawProfileLine(p, {0, 10}, {10, 15});  // slope 0.5
    // Cell 1 is 10.5 and goes down to 10, cell 3 is 11.5 and goes up to 12.
    EXPECT_EQ(cells(p, 0, 10), (std::vector<int>{10, 10, 11, 12, 12, 12, 13, 14, 14, 14, 15}));
    expectUntouchedOutside(p, 0, 10);
}

TEST(ProfileLine, EndsAreExactAndTheLineStaysBetweenThem) {
    // Slopes such as 200/99 or 1/3 are not exact in the 6-byte real; the
    // running level must still land on the far value.
    const int places[] = {0, 1, 17, 50, 98, 99};
    const int values[] = {0, 1, 67, 199, 200};
    for (int s : places)
        for (int e : places)
            for (int vs : values)
                for (int ve : values) {
                    // A single cell keeps the press value, so the check of the far end would fail
                    // whenever vs and ve differ.
                    if (s == e)
                        continue;
                    TProfile p = untouched();
                    drawProfileLine(p, {s, vs}, {e, ve});
                    EXPECT_EQ(p.values[s], vs) << s << "->" << e << " " << vs << "->" << ve;
                    EXPECT_EQ(p.values[e], ve) << s << "->" << e << " " << vs << "->" << ve;
                    for (int i = std::min(s, e); i <= std::max(s, e); ++i) {
                        EXPECT_GE(p.values[i], std::min(vs, ve));
                        EXPECT_LE(p.values[i], std::max(vs, ve));
                    }
                }
}

}  // namespace
}  // namespace vimble
