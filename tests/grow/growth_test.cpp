/*
 * Checks what GrowTree makes of a list of levels and a seeded random source: the numbering, the
 * profile cells, where children attach, and the state left behind by an error. Tests build levels
 * with defaultLevels, change a few fields, grow through growError, which turns an Error into its
 * text, and often pass the result to expectConsistent. In the list a stub at index 0 comes first,
 * then the trunk as branch 2, then its descendants. Several tests count on the default trunk
 * filling indices 1 to 12, so that the first child starts at 13.
 */
#include "grow/growth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "grow/geometry.h"
#include "tree/error.h"
#include "tree/level.h"
#include "tree/numeric.h"

namespace vimble {
namespace {

LevelList defaultLevels(int count) {
    LevelList levels;
    for (int i = 0; i < count; ++i)
        levels.AddLevel(0.3L);
    return levels;
}

// Gives the profile cells of one branch in list order. The Level test keeps the stub, which has
// level -1, out of the result whatever branch number it carries.
std::vector<int> branchCells(const SegmentList& segments, int16_t branch) {
    std::vector<int> cells;
    for (const TSegment& s : segments)
        if (s.Level >= 0 && s.BranchNumber == branch)
            cells.push_back(s.Position);
    return cells;
}

// The list is filled through the reference, so after an error the caller can still inspect what
// had been grown. Random is built anew from the seed for each call, which makes a call repeatable.
// An exception of another type is not caught here and fails the test.
std::string growError(const LevelList& levels, SegmentList& segments, uint64_t seed = 1) {
    Random rnd(seed);
    try {
        GrowTree(levels, segments, rnd);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// The invariants every grown list keeps, also after an error.
void expectConsistent(const SegmentList& segments) {
    // An ASSERT leaves only this helper, not the test that called it. It is needed here because
    // the next lines read element 0.
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments[0].Level, -1);
    EXPECT_EQ(segments[0].EndPoint, (TPoint3D{0, 0, 0}));
    int16_t branch = 1;
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const TSegment& s = segments[i];
        ASSERT_GE(s.Parent, 0);
        // A parent stands earlier in the list than its child, so one forward pass can rely on it.
        // Both bounds are asserted before Parent is used as an index below.
        ASSERT_LT(static_cast<std::size_t>(s.Parent), i);
        EXPECT_EQ(s.Level, segments[static_cast<std::size_t>(s.Parent)].Level + 1);
        if (s.BranchNumber != branch) {
            ASSERT_EQ(s.BranchNumber, branch + 1) << "branch numbers rise by one in list order";
            branch = s.BranchNumber;
        } else {
            // Bit for bit, so that a point of NaNs (grown from a NaN length)
            // still counts as the same point.
            EXPECT_EQ(std::memcmp(&s.StartPoint, &segments[i - 1].EndPoint, sizeof(TPoint3D)), 0)
                << "segment " << i;
            // Parent names the segment of the parent branch that the whole branch sits on, not the
            // segment just before. It therefore stays the same from a branch's start piece to its
            // tip.
            EXPECT_EQ(s.Parent, segments[i - 1].Parent);
        }
    }
}

TEST(Growth, OneDefaultLevel) {
    SegmentList segments;
    EXPECT_EQ(growError(defaultLevels(1), segments), "");
    expectConsistent(segments);
    ASSERT_EQ(segments.size(), 13u);  // stub, start piece, 11 segments
    EXPECT_EQ(segments[0].StartPoint, (TPoint3D{0, 0, -1}));
    EXPECT_EQ(segments[0].Diameter, 0.2);
    // The cells fit ends at k * 100 / 11, rounded: k = 5 gives 45.45 and cell 45, k = 6 gives
    // 54.55 and cell 55. The last, 100, is held at cell 99.
    EXPECT_EQ(branchCells(segments, 2),
              (std::vector<int>{0, 9, 18, 27, 36, 45, 55, 64, 73, 82, 91, 99}));
    EXPECT_EQ(segments.BranchCount, 2);
    double length = 0;
    for (std::size_t i = 1; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].Level, 0);
        EXPECT_EQ(segments[i].BranchNumber, 2);
        EXPECT_EQ(segments[i].Parent, 0);
        length += Distance(segments[i].StartPoint, segments[i].EndPoint);
    }
    // The length is 5 give or take five percent. The 1e-9 allows for rounding in the sum of twelve
    // distances.
    EXPECT_GE(length, 5 * 0.95 - 1e-9);
    EXPECT_LT(length, 5 * 1.05);
    // Both ends of the taper lie 1e-4 above their plain values, 0 at the tip and 0.2 at the base,
    // so even the tip has some thickness.
    EXPECT_NEAR(segments.back().Diameter, 1e-4, 1e-12);
    EXPECT_NEAR(segments[1].Diameter, 0.2 + 1e-4, 1e-12);
    EXPECT_GT(segments.back().EndPoint.Z, 4.5);  // grows up
}

TEST(Growth, CutsDecideTheCells) {
    const struct {
        int8_t cuts;
        std::vector<int> cells;
    } cases[] = {
        {7, {0, 12, 25, 38, 50, 62, 75, 88, 99}},  // 12.5 and friends go to the even side
        {0, {0, 99}},
    };
    for (const auto& c : cases) {
        LevelList levels = defaultLevels(1);
        levels[0].LengthCuts = c.cuts;
        SegmentList segments;
        EXPECT_EQ(growError(levels, segments), "");
        EXPECT_EQ(branchCells(segments, 2), c.cells) << int{c.cuts};
    }
    LevelList levels = defaultLevels(1);
    // 98 cuts make 99 segments, and with the start piece 100 entries. Segment 98 ends at 98 * 100
    // / 99 = 98.99, which rounds to 99, and segment 99 ends at 100, held at 99, so the last two
    // share a cell.
    levels[0].LengthCuts = 98;
    SegmentList segments;
    growError(levels, segments);
    const auto cells = branchCells(segments, 2);
    ASSERT_EQ(cells.size(), 100u);
    EXPECT_EQ(cells[98], 99);
    EXPECT_EQ(cells[99], 99);
}

TEST(Growth, ASecondLevelGrowsChildrenInPreOrder) {
    SegmentList segments;
    EXPECT_EQ(growError(defaultLevels(2), segments, 5), "");
    expectConsistent(segments);
    // BranchCount is 2 for a tree of the trunk alone, so whatever goes beyond 2 is children.
    const int children = segments.BranchCount - 2;
    EXPECT_GE(children, 8);
    EXPECT_LE(children, 10);
    EXPECT_EQ(segments[13].BranchNumber, 3);
    for (std::size_t i = 13; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].Level, 1);
        const TSegment& parent = segments[static_cast<std::size_t>(segments[i].Parent)];
        EXPECT_EQ(parent.Level, 0);
        EXPECT_EQ(parent.BranchNumber, 2);
    }
}

TEST(Growth, OneSeedGrowsOneTree) {
    LevelList levels = defaultLevels(3);
    levels[2].ChildMin = 2;
    levels[2].ChildMax = 3;
    SegmentList a, b, c;
    growError(levels, a, 99);
    growError(levels, b, 99);
    growError(levels, c, 100);
    // The sizes must agree before the loop, which indexes both lists by the size of the first.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].EndPoint, b[i].EndPoint);
        EXPECT_EQ(a[i].Diameter, b[i].Diameter);
    }
    EXPECT_NE(a.back().EndPoint, c.back().EndPoint);
    expectConsistent(a);
}

// Adds up straight distances between segment ends, start piece included, with the same filter as
// branchCells.
double branchLength(const SegmentList& segments, int16_t branch) {
    double length = 0;
    for (const TSegment& s : segments)
        if (s.Level >= 0 && s.BranchNumber == branch)
            length += Distance(s.StartPoint, s.EndPoint);
    return length;
}

TEST(Growth, TheUserLeafLeavesTheTrunkItsLength) {
    // The user leaf lives in the first cells of the trunk's length profile;
    // with it chosen the trunk must grow as long as without it, for the
    // shortest and the longest block and the profiles level 1 gets.
    TLeafShape one_point;
    TLeafShape seven_points;
    // LastPoint is the index of the last point, so 6 means seven points. X then runs from -0.75 to
    // 0.75 and Y from 0 to 1.
    seven_points.LastPoint = 6;
    for (int i = 0; i <= 6; ++i) {
        seven_points.X[i] = (i - 3) / 4.0L;
        seven_points.Y[i] = i / 6.0L;
    }
    struct Profile {
        const char* name;
        std::function<void(TProfile&)> make;
    };
    const Profile profiles[] = {
        {"falling line, as Add makes it", [](TProfile&) {}},
        {"rising line", [](TProfile& p) { LinProfile(p, true); }},
        {"constant", [](TProfile& p) { ConstProfile(p, 130); }},
        {"drawn straight line",
         [](TProfile& p) {
             for (int i = 0; i < kProfileCells; ++i)
                 p.values[static_cast<std::size_t>(i)] = static_cast<uint8_t>(180 - i);
         }},
    };
    for (const Profile& profile : profiles) {
        for (const TLeafShape* leaf : {&one_point, &seven_points}) {
            SCOPED_TRACE(std::string(profile.name) + ", " + std::to_string(leaf->LastPoint + 1) +
                         " points");
            LevelList plain = defaultLevels(2);
            // The profile is shaped before the copy is taken and before the leaf is written. Both
            // lists then differ only in the leaf, and shaping the profile later would overwrite
            // the cells the leaf is stored in.
            profile.make(plain[0].LengthProfile);
            LevelList with_leaf = plain;
            writeUserLeafBlock(with_leaf[0], *leaf);
            with_leaf[0].LeafType = kUserLeaf;
            // Without a recognised block the two trees could agree for the wrong reason, so the
            // comparison does not go on.
            ASSERT_TRUE(hasUserLeafBlock(with_leaf[0]));

            SegmentList a, b;
            ASSERT_EQ(growError(plain, a, 5), "");
            ASSERT_EQ(growError(with_leaf, b, 5), "");
            // Compared exactly, not within a tolerance: the same seed and the same length cells
            // must give the same arithmetic. The branch count and the last end point carry the
            // check on to the children.
            EXPECT_EQ(branchLength(b, 2), branchLength(a, 2));
            EXPECT_EQ(b.BranchCount, a.BranchCount);
            ASSERT_EQ(b.size(), a.size());
            EXPECT_EQ(b.back().EndPoint, a.back().EndPoint);
        }
    }
}

TEST(Growth, TheTrunkReadsTheCellsAfterTheUserLeafAsStored) {
    LevelList levels = defaultLevels(1);
    writeUserLeafBlock(levels[0], TLeafShape{});
    EXPECT_EQ(trunkLengthCell(levels[0], 0), 200);
    // With a single point the block ends before cell 7, so the stored value comes through, while
    // cell 0 still lies inside the block and reads as 200.
    EXPECT_EQ(trunkLengthCell(levels[0], 7), levels[0].LengthProfile.values[7]);
    // A stored N beyond seven points leaves the cells after the seventh
    // point's to the profile.
    levels[0].LengthProfile.values[4] = 200;
    EXPECT_EQ(trunkLengthCell(levels[0], 0), 200);
    EXPECT_EQ(trunkLengthCell(levels[0], 19), levels[0].LengthProfile.values[19]);
}

TEST(Growth, ZeroLengthAndTheLastLevelGiveNoChildren) {
    LevelList levels = defaultLevels(2);
    levels[0].Length = 0;
    SegmentList segments;
    EXPECT_EQ(growError(levels, segments), "");
    EXPECT_EQ(segments.BranchCount, 2);
    for (std::size_t i = 1; i < segments.size(); ++i)
        EXPECT_EQ(segments[i].EndPoint, (TPoint3D{0, 0, 0}));

    LevelList last = defaultLevels(1);
    last[0].ChildMin = 50;
    last[0].ChildMax = 50;
    // The list still holds the previous tree. Growth starts it afresh, so the count is again 2,
    // and the 50 children asked for do not appear because no level follows to grow them.
    growError(last, segments);
    EXPECT_EQ(segments.BranchCount, 2);
}

TEST(Growth, AbsoluteAngleStartsUpright) {
    LevelList levels = defaultLevels(2);
    levels[1].AbsoluteAngle = true;
    // With both noises at zero the direction depends on the profile alone, which is what lets the
    // angle be checked to 1e-9.
    levels[1].AngleNoise = 0;
    levels[1].StartAngleNoise = 0;
    ConstProfile(levels[1].StartAngleProfile, 100);
    SegmentList segments;
    growError(levels, segments, 3);
    for (std::size_t i = 13; i < segments.size(); ++i) {
        const TSegment& s = segments[i];
        if (s.Position == 0)
            continue;  // the start piece is too short to measure
        EXPECT_NEAR(SegmentAngles(s.StartPoint, s.EndPoint).theta, 0, 1e-9);
    }
}

TEST(Growth, ManyCutsAttachChildrenAtTheBranchEnd) {
    // 99 or more cuts cover less than the branch length; a child drawn
    // beyond the last segment sits at its end, never on another branch.
    LevelList levels = defaultLevels(2);
    levels[0].LengthCuts = 127;
    // The whole profile is cleared first; done after the next line, this would wipe cell 99 as
    // well.
    ConstProfile(levels[0].ChildProfile, 0);
    levels[0].ChildProfile.values[99] = 200;  // every child drawn at the very end
    SegmentList segments;
    EXPECT_EQ(growError(levels, segments), "");
    expectConsistent(segments);
    const int32_t trunk_end = 128;  // stub, then 128 trunk segments
    ASSERT_EQ(segments[trunk_end].BranchNumber, 2);
    ASSERT_EQ(segments[trunk_end + 1].BranchNumber, 3);
    for (std::size_t i = trunk_end + 1; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].Parent, trunk_end);
        if (segments[i].Position == 0) {
            // Only the start piece, at position 0, touches the parent. The later segments of a
            // child begin where the one before them ended.
            EXPECT_EQ(segments[i].StartPoint, segments[trunk_end].EndPoint);
        }
    }
}

TEST(Growth, ErrorsStopGrowthAndKeepAConsistentTree) {
    {
        LevelList levels = defaultLevels(2);
        // The number of segments is the cuts plus one, here zero. The fault lies on level 2, so it
        // shows only when the first child is grown, after the trunk is in the list.
        levels[1].LengthCuts = -1;
        SegmentList segments;
        EXPECT_EQ(growError(levels, segments),
                  "level 2: LengthCuts -1 leaves no segment length (Division by zero)");
        expectConsistent(segments);
        EXPECT_EQ(segments.size(), 13u);  // the trunk was finished
        EXPECT_FALSE(segments.complete);
    }
    {
        LevelList levels = defaultLevels(1);
        // One segment less than none: the step is 100 / -1 = -100, which is cell -99 when cells
        // are counted from 1.
        levels[0].LengthCuts = -2;
        SegmentList segments;
        EXPECT_EQ(growError(levels, segments),
                  "level 1: LengthCuts -2 takes the branch to profile cell -99, outside 1..100 "
                  "(Range check error)");
        expectConsistent(segments);
        EXPECT_FALSE(segments.complete);
    }
    {
        // 200 x 200 branches pass the 16-bit branch number.
        LevelList levels = defaultLevels(3);
        for (int i = 0; i < 2; ++i) {
            levels[i].ChildMin = levels[i].ChildMax = 200;
            levels[i].LengthCuts = 0;
            levels[i].LengthNoise = 0;
        }
        levels[2].LengthCuts = 0;
        ConstProfile(levels[1].LengthProfile, 200);
        SegmentList segments;
        // With 200 children each, a level 2 branch and its children take 201 numbers, starting at
        // 3. The 164th such branch is 3 + 163 * 201 = 32766, its first child is 32767, and the
        // number that no longer fits falls to its second child, on level 3.
        EXPECT_EQ(growError(levels, segments),
                  "level 3: the tree has more than 32767 branches, the most it can number "
                  "(Range check error)");
        expectConsistent(segments);
        EXPECT_EQ(segments.back().BranchNumber, 32767);
    }
}

TEST(Growth, AChildCountBeyondSixteenBitsIsARangeError) {
    // Find a seed whose length draw lengthens the trunk, so that the child
    // count scaled by the noise factor passes 32767.
    uint64_t seed = 0;
    // The third number drawn is the one that sets the trunk's length, hence the two discarded
    // before it. If growth draws in another order, this probe has to follow. A draw above 0.75 is
    // well over the middle and so lengthens the branch.
    for (;; ++seed) {
        Random probe(seed);
        probe.next();
        probe.next();
        if (probe.next() > 0.75)
            break;
    }
    LevelList levels = defaultLevels(2);
    levels[0].LengthNoise = 100;
    // 32767 is the largest 16-bit count, so a noise factor clearly above 1 pushes it over.
    levels[0].ChildMin = levels[0].ChildMax = 32767;
    SegmentList segments;
    const std::string message = growError(levels, segments, seed);
    // Only the beginning and the end are compared, since the length and count between them depend
    // on the seed. rfind from position 0 tests for a prefix.
    EXPECT_EQ(message.rfind("level 1: the child count of a branch of length ", 0), 0u) << message;
    EXPECT_TRUE(message.ends_with(", beyond 16 bits (Range check error)")) << message;
    expectConsistent(segments);
    EXPECT_EQ(segments.size(), 13u);
}

// Numbers that growth cannot work with, as a property file can hold them:
// the message names the level, what went wrong and the platform's words.
TEST(Growth, NumericFailuresNameTheLevelAndTheCause) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // A Length whose value without noise, plus the 1E-5 that keeps the child
    // count's divisor off zero, is exactly zero.
    double cancelling = -1e-5;
    // Steps to the next double towards zero until the sum is exactly zero. Multiplying by 200 and
    // dividing again looks idle but may round, so the expression has to match the length taken
    // from a profile cell of 200.
    while (cancelling * 200 / 200 + 1e-5 != 0)
        cancelling = std::nextafter(cancelling, 0.0);
    const struct {
        const char* label;
        int level;  // 0-based
        std::function<void(TLevel&)> edit;
        std::string message;
    } cases[] = {
        {"no length", 0, [](TLevel& v) { v.Length = std::nan(""); },
         "level 1: the child count of a branch of length NAN is NAN "
         "(Invalid floating point operation)"},
        {"endless length", 1, [](TLevel& v) { v.Length = kInf; },
         "level 2: the child count of a branch of length INF is NAN "
         "(Invalid floating point operation)"},
        {"length that cancels the guard", 0,
         [&](TLevel& v) {
             v.Length = cancelling;
             ConstProfile(v.LengthProfile, 200);
         },
         "level 1: a branch length of " + formatGeneral(cancelling * 200 / 200) +
             " before noise leaves the child count no divisor (Division by zero)"},
        // Segments so long that their squared length overflows.
        {"children of a branch whose segments overflow", 0,
         [](TLevel& v) {
             // Still finite, as a double reaches about 1.797e308. One of eleven segments is about
             // 1.5e307 long, and its square is far beyond the range.
             v.Length = 1.7e308;
             v.LengthNoise = 0;
             v.ChildMin = v.ChildMax = 1;
             ConstProfile(v.LengthProfile, 200);
             ConstProfile(v.AngleNoiseProfile, 0);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LevelList levels = defaultLevels(2);
        c.edit(levels[c.level]);
        SegmentList segments;
        const std::string message = growError(levels, segments);
        // The row without a full text is matched by its level, its middle part and its cause,
        // leaving the numbers in the message open.
        if (c.message.empty()) {
            EXPECT_EQ(message.rfind("level 1: the ", 0), 0u) << message;
            EXPECT_NE(message.find(" of a branch of length "), std::string::npos) << message;
            EXPECT_TRUE(message.ends_with("(Invalid floating point operation)")) << message;
        } else {
            EXPECT_EQ(message, c.message);
        }
        expectConsistent(segments);
        EXPECT_FALSE(segments.complete);
    }
}

TEST(Growth, ACompleteGrowthIsMarkedSo) {
    SegmentList segments;
    EXPECT_TRUE(segments.complete);  // a list made by hand is taken as it is
    LevelList levels = defaultLevels(2);
    EXPECT_EQ(growError(levels, segments), "");
    EXPECT_TRUE(segments.complete);
    levels[1].LengthCuts = -1;
    EXPECT_NE(growError(levels, segments), "");
    EXPECT_FALSE(segments.complete);
    // Growing again into a list that an error left incomplete must set the flag back to true.
    levels[1].LengthCuts = 3;
    EXPECT_EQ(growError(levels, segments), "");
    EXPECT_TRUE(segments.complete);
}

TEST(Growth, ALongChainOfLevelsDoesNotExhaustTheStack) {
    LevelList levels;
    levels.AddLevel(0.3L);
    levels[0].LengthCuts = 0;
    levels[0].ChildMin = levels[0].ChildMax = 1;
    levels[0].LengthNoise = 0;
    ConstProfile(levels[0].LengthProfile, 200);
    // Brings the list to 32767 levels. With one child per branch the tree is a single chain as
    // deep as the list, which would make recursion per level very deep.
    for (int i = 1; i < 32767; ++i)
        levels.AddLevel(0.3L);
    SegmentList segments;
    // The last branch would be number 32768, one past the 16-bit field.
    EXPECT_EQ(growError(levels, segments),
              "level 32767: the tree has more than 32767 branches, the most it can number "
              "(Range check error)");
    // The trunk is level 0 and branch 2, so in a chain level k holds branch k + 2. Level 32765
    // gets 32767, the last number that fits, and the next level, called 32767 in the message
    // because it counts from 1, fails.
    EXPECT_EQ(segments.back().Level, 32765);
    EXPECT_EQ(segments.back().BranchNumber, 32767);
    expectConsistent(segments);
}

}  // namespace
}  // namespace vimble
