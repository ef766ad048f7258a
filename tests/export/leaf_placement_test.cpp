// Leaves: how many each branch gets, where they sit, and the failures.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "export/export_fixtures.h"
#include "export/mesh/leaf_placement.h"
#include "grow/geometry.h"
#include "tree/error.h"
#include "tree/profile.h"

namespace vimble {
namespace {

using test::levelsOf;
using test::plainLevel;
using test::Recorder;
using test::segment;
using test::withStub;

// "4P simetric": its first point is the leaf's base (0, 0).
constexpr int8_t kFourPoints = 4;

// Gives a level whose leaf counts and distances can be worked out by hand. Tests change single
// fields afterwards, so the numbers they expect depend on the values set here.
TLevel leafyLevel(int16_t leaves, double length) {
    TLevel lv = plainLevel(4);
    lv.LeafNumber = leaves;
    lv.Length = length;
    lv.LeafType = kFourPoints;
    // Four cells of 128 sum to 512, a power of two, so a step such as 4 / 512 = 1/128 is exact in
    // binary. The running sum then reaches whole leaves exactly, and none is lost to rounding.
    ConstProfile(lv.LeafProfile, 128);
    lv.LeafDistNoise = 0;
    // 200 is the full scale of this profile: the distance is 200 * 0.05 / 200 = 0.05, and with
    // zero noise the random draw cannot move it.
    ConstProfile(lv.LeafDistProfile, 200);
    lv.LeafDist = 0.05;
    return lv;
}

// Four upright segments of length 1.25 on the Z axis, cells 0..3.
SegmentList fourSegments(double diameter) {
    // The stub takes index 0, so the real segments sit at 1..4. Code that walks the list or starts
    // a branch begins at 1.
    return withStub({segment({0, 0, 0}, {0, 0, 1.25}, diameter, 0, 2, 0),
                     segment({0, 0, 1.25}, {0, 0, 2.5}, diameter, 0, 2, 1),
                     segment({0, 0, 2.5}, {0, 0, 3.75}, diameter, 0, 2, 2),
                     segment({0, 0, 3.75}, {0, 0, 5}, diameter, 0, 2, 3)});
}

struct Placed {
    Recorder rec;
    int64_t total = 0;
};

// Places the leaves of the whole tree from one random sequence, so a branch's draws depend on the
// branches before it. The segments of a branch must lie next to each other in the list, because a
// change of BranchNumber is what marks a new branch.
Placed placeAll(const SegmentList& segments, const LevelList& levels, uint64_t seed = 3) {
    LeafShapes shapes;
    InitLeafShapes(shapes);
    return [&] {
        Placed out;
        Random rnd(seed);
        LeafPlacer placer(segments, levels, shapes, rnd, out.rec);
        // The placer is called once per branch, with the index of its first segment. Index 1 is
        // named apart because the entry before it is the stub, whose number must not decide
        // whether the first branch starts.
        for (std::size_t i = 1; i < segments.size(); ++i)
            if (i == 1 || segments[i].BranchNumber != segments[i - 1].BranchNumber)
                placer.PlaceBranchLeaves(i, *levels.LevelAt(segments[i].Level));
        // Read after the loop, since the total adds up over the calls for all branches.
        out.total = placer.LeafTotal();
        return out;
    }();
}

TEST(LeafPlacement, EachSegmentGetsItsShareOfTheLeaves) {
    // S = 4 * 128, k = 4 * (5 / 5) / 512 = 1/128: acc reaches 1, 2, 3, 4.
    const double diameter = 0.02;
    const Placed p = placeAll(fourSegments(diameter), levelsOf({leafyLevel(4, 5)}));
    EXPECT_EQ(p.total, 4);
    ASSERT_EQ(p.rec.vertices.size(), 16u);
    for (int leaf = 0; leaf < 4; ++leaf) {
        // With no distance noise the base lies LeafDist + Diameter from the
        // axis, level with a point of its own segment.
        const TPoint3D& base = p.rec.vertices[static_cast<std::size_t>(leaf) * 4];
        // The distance from the axis is 0.05 + 0.02 = 0.07 whichever way the leaf is turned, so
        // the check needs no knowledge of the draws.
        EXPECT_NEAR(std::hypot(base.X, base.Y), 0.05 + diameter, 1e-15);
        // The place along the segment is random, so only its range is fixed: leaf 2, for example,
        // must lie from 2.5 up to but not including 3.75.
        EXPECT_GE(base.Z, 1.25 * leaf);
        EXPECT_LT(base.Z, 1.25 * (leaf + 1));
    }
}

TEST(LeafPlacement, UprightLeafPointsAwayAndHangsByItsTilt) {
    // Tilt 0 hangs straight down from the base, 200 points straight up.
    for (const auto& [angle, dz] : {std::pair{0, -1.0}, std::pair{200, 1.0}}) {
        // A cell of 200 means a tilt of pi, and the size is 200 * 0.5 / 200 = 0.5. The tip lies
        // -0.5 * cos(tilt) above the base, which is -0.5 at tilt 0 and +0.5 at pi. The sine of
        // both tilts is 0, so the random turn cannot shift the tip sideways.
        TLevel lv = leafyLevel(4, 5);
        ConstProfile(lv.LeafAngleProfile, static_cast<uint8_t>(angle));
        ConstProfile(lv.LeafSizeProfile, 200);
        lv.LeafSize = 0.5;
        const Placed p = placeAll(fourSegments(0.02), levelsOf({lv}));
        ASSERT_EQ(p.rec.vertices.size(), 16u);
        const TPoint3D& base = p.rec.vertices[0];
        const TPoint3D& tip = p.rec.vertices[2];  // slot 2 is (0, 1)
        EXPECT_NEAR(tip.X - base.X, 0, 1e-12);
        EXPECT_NEAR(tip.Y - base.Y, 0, 1e-12);
        EXPECT_NEAR(tip.Z - base.Z, 0.5 * dz, 1e-12);
    }
}

TEST(LeafPlacement, TrunkLeafTypeServesEveryLevel) {
    // Level 1 "4P simetric wide" without leaves, level 2 "3P" with them.
    TLevel trunk = leafyLevel(0, 5);
    trunk.LeafType = 5;
    TLevel twig = leafyLevel(4, 5);
    // This type must be ignored. Three points a leaf would give 12 vertices instead of the 16
    // expected below, while the size of 0.4 still comes from the twig's own level.
    twig.LeafType = 1;
    ConstProfile(twig.LeafSizeProfile, 200);
    twig.LeafSize = 0.4;
    SegmentList segments = fourSegments(0.02);
    // The twig is a single segment, so it gets all four leaves: 128 * 4 * (5 / 5) / 128 = 4.
    segments.append(segment({0, 0, 5}, {5, 0, 5}, 0.01, 1, 3, 10));
    const Placed p = placeAll(segments, levelsOf({trunk, twig}));
    EXPECT_EQ(p.total, 4);
    ASSERT_EQ(p.rec.vertices.size(), 16u);
    for (std::size_t leaf = 0; leaf < 4; ++leaf) {
        const TPoint3D* q = &p.rec.vertices[leaf * 4];
        // Base to tip is 1 leaf long, side point to side point 1 wide.
        EXPECT_NEAR(Distance(q[0], q[2]), 0.4, 1e-12);
        EXPECT_NEAR(Distance(q[1], q[3]), 0.4, 1e-12);
    }
}

TEST(LeafPlacement, TreeHasLeavesWhenLeafNumbersAddUp) {
    const struct {
        std::vector<int16_t> numbers;
        bool leaves;
    } cases[] = {{{0, 0}, false}, {{0, 2}, true}, {{-3}, false}, {{5, -5}, true}};
    // {5, -5} adds up to 0 and still has leaves, so a negative number counts as none and does not
    // cancel another level's leaves. The failure message shows only the number of levels, which is
    // 2 for three of the cases.
    for (const auto& c : cases) {
        LevelList levels;
        for (int16_t n : c.numbers)
            levels.append(leafyLevel(n, 5));
        EXPECT_EQ(TreeHasLeaves(levels), c.leaves) << c.numbers.size();
    }
}

TEST(LeafPlacement, NegativeLeafNumberMakesNoLeavesAndTakesNoneAway) {
    SegmentList segments = fourSegments(0.02);
    segments.append(segment({0, 0, 5}, {5, 0, 5}, 0.01, 1, 3, 10));
    const Placed p = placeAll(segments, levelsOf({leafyLevel(4, 5), leafyLevel(-40, 5)}));
    // If the second level's -40 were counted, the total would be -36.
    EXPECT_EQ(p.total, 4);
    EXPECT_EQ(p.rec.vertices.size(), 16u);
    // A negative Length gives a negative step: no leaves either.
    const Placed q = placeAll(fourSegments(0.02), levelsOf({leafyLevel(4, -5)}));
    // The step is 4 * (5 / -5) / 512 = -1/128, so the running sum falls from the start and never
    // comes to a whole leaf.
    EXPECT_EQ(q.total, 0);
    EXPECT_TRUE(q.rec.vertices.empty());
}

TEST(LeafPlacement, ALevelWithoutLeavesIsSkippedWhateverItsProfile) {
    // The trunk asks for no leaves and has no leaf profile at all; only the
    // twig on the second level gets leaves.
    TLevel bare = leafyLevel(0, 5);
    // A level that does ask for leaves fails with a division by zero on such a profile. The test
    // passes only if LeafNumber is looked at before the profile sum is divided by.
    ConstProfile(bare.LeafProfile, 0);
    SegmentList segments = fourSegments(0.02);
    segments.append(segment({0, 0, 5}, {5, 0, 5}, 0.01, 1, 3, 10));
    const Placed p = placeAll(segments, levelsOf({bare, leafyLevel(1, 5)}));
    EXPECT_EQ(p.total, 1);
}

TEST(LeafPlacement, SinglePointUserLeaf) {
    TLevel lv = leafyLevel(4, 5);
    lv.LeafType = kUserLeaf;
    const Placed p = placeAll(fourSegments(0.02), levelsOf({lv}));
    EXPECT_EQ(p.total, 4);
    // The user leaf starts out with one point, so each leaf adds one vertex where the other shapes
    // add three or four.
    EXPECT_EQ(p.rec.vertices.size(), 4u);
}

// One way to spoil a sound set of inputs: change edits them in place before the placer is built,
// and error is the whole message expected.
struct FailureCase {
    const char* name;
    std::function<void(SegmentList&, LevelList&, LeafShapes&)> change;
    const char* error;
};

// Each failure keeps the platform's words and says where and why.
TEST(LeafPlacement, NumericFailuresNameTheLevelAndTheCause) {
    // The figures in the messages follow from four segments of length 1.25 and profile cells of
    // 128. With Length 1e-300, for instance, the step is 4 * (5 / 1e-300) / 512 = 3.90625E298,
    // which a double still holds but a 6-byte real does not.
    const FailureCase cases[] = {
        {"no leaf profile under the segments",
         [](SegmentList&, LevelList& l, LeafShapes&) { ConstProfile(l[0].LeafProfile, 0); },
         "level 1: LeafProfile is 0 at every cell of the branch's segments, which leaves its "
         "leaves no place (Division by zero)"},
        {"zero length", [](SegmentList&, LevelList& l, LeafShapes&) { l[0].Length = 0; },
         "level 1: Length 0 gives the leaves no step along the branch (Division by zero)"},
        {"zero length on a branch of no length",
         [](SegmentList& s, LevelList& l, LeafShapes&) {
             l[0].Length = 0;
             // With every segment shrunk to a point the branch length is 0 too, so the ratio is 0
             // / 0, an invalid operation, where 5 / 0 is a division by zero.
             for (std::size_t i = 1; i < s.size(); ++i)
                 s[i].EndPoint = s[i].StartPoint;
         },
         "level 1: Length 0 gives the leaves no step along the branch "
         "(Invalid floating point operation)"},
        {"a leaf step beyond a 6-byte real",
         [](SegmentList&, LevelList& l, LeafShapes&) { l[0].Length = 1e-300; },
         "level 1: the leaf step of a branch of length 5 is 3.90625E298, beyond a 6-byte real "
         "(Floating point overflow)"},
        {"leaf type past the table",
         [](SegmentList&, LevelList& l, LeafShapes&) { l[0].LeafType = 10; },
         "level 1: LeafType 10 is none of the leaf types 0..9 (Range check error)"},
        {"negative leaf type", [](SegmentList&, LevelList& l, LeafShapes&) { l[0].LeafType = -1; },
         "level 1: LeafType -1 is none of the leaf types 0..9 (Range check error)"},
        {"user leaf of eight points",
         [](SegmentList&, LevelList& l, LeafShapes& s) {
             l[0].LeafType = kUserLeaf;
             // LastPoint is an index counted from 0, so 7 stands for eight points.
             s[kUserLeaf].LastPoint = 7;
         },
         "level 1: leaf type 9 has 8 points, more than 7 (Range check error)"},
        {"more than 32767 leaves due on one segment",
         [](SegmentList&, LevelList& l, LeafShapes&) {
             l[0].LeafNumber = 32767;
             // 5 / 0.3125 = 16, so the branch is due 32767 * 16 = 524272 leaves, a quarter of
             // them, 131068, on each segment.
             l[0].Length = 0.3125;  // the branch is 16 times as long as asked
         },
         "level 1: one segment is due 131068 leaves, beyond 16 bits (Range check error)"},
        {"more than 32767 leaves on one branch",
         [](SegmentList&, LevelList& l, LeafShapes&) {
             l[0].LeafNumber = 32767;
             // Each segment's share fits 16 bits here, and only the branch's sum of 65534 does
             // not, so this reaches a different check from the case above.
             l[0].Length = 2.5;  // twice as long as asked: 16383.5 a segment
         },
         "level 1: one branch is due more than 32767 leaves (Range check error)"},
        {"segment cell outside the profile",
         [](SegmentList& s, LevelList&, LeafShapes&) { s[2].Position = 100; },
         "level 1: a segment made at profile cell 101, outside 1..100 (Range check error)"},
        {"leaves of endless size",
         [](SegmentList&, LevelList& l, LeafShapes&) {
             l[0].LeafSize = std::numeric_limits<double>::infinity();
         },
         "level 1: a leaf corner is not a finite number (LeafSize INF, LeafDist 0.05, "
         "LeafDistNoise 0, segment diameter 0.02) (Invalid floating point operation)"},
    };
    for (const FailureCase& c : cases) {
        // The inputs are built anew for each case, so one case's damage cannot reach the next.
        SegmentList segments = fourSegments(0.02);
        LevelList levels = levelsOf({leafyLevel(4, 5)});
        LeafShapes shapes;
        InitLeafShapes(shapes);
        c.change(segments, levels, shapes);
        Random rnd(1);
        Recorder rec;
        try {
            // Construction stands inside the try block as well, so an error counts whether the
            // constructor or the placing raises it.
            LeafPlacer placer(segments, levels, shapes, rnd, rec);
            placer.PlaceBranchLeaves(1, levels[0]);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.error) << c.name;
        }
    }
    // The level is the branch's, counted from 1.
    SegmentList segments = fourSegments(0.02);
    for (std::size_t i = 1; i < segments.size(); ++i)
        segments[i].Level = 2;
    LevelList levels = levelsOf({leafyLevel(4, 5), leafyLevel(4, 5), leafyLevel(4, 5)});
    // Only the level at index 2 is broken, and the message must call it level 3.
    levels[2].Length = 0;
    LeafShapes shapes;
    InitLeafShapes(shapes);
    Random rnd(1);
    Recorder rec;
    LeafPlacer placer(segments, levels, shapes, rnd, rec);
    try {
        placer.PlaceBranchLeaves(1, levels[2]);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // rfind with position 0 can match only at the start of the text, so this tests the prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("level 3: Length 0 ", 0), 0u) << e.what();
    }
}

// No model format limits the leaves to 16 bits: a tree with more than 32767
// leaf vertices is placed whole, and only a writer refuses what its own
// format cannot number.
TEST(LeafPlacement, LeafCountsGoPastSixteenBits) {
    // At four points a leaf, 8192 leaves make 32768 vertices, one more than a signed 16-bit number
    // holds. 30000 leaves make 120000, while the leaf count itself still fits.
    for (const int16_t leaf_number : {int16_t{8192}, int16_t{30000}}) {
        const Placed p = placeAll(fourSegments(0.02), levelsOf({leafyLevel(leaf_number, 5)}));
        EXPECT_EQ(p.total, leaf_number);
        EXPECT_EQ(p.rec.vertices.size(), 4u * static_cast<std::size_t>(leaf_number));
    }
    // Several branches add up past what one branch's 16-bit count holds.
    SegmentList many = fourSegments(0.02);
    // Three more branches of one segment each join the first. Every branch is due 30000 leaves,
    // within the limit for one branch, and only the tree's total of 120000 goes past it.
    for (int16_t branch = 3; branch < 6; ++branch)
        many.append(segment({0, 0, 0}, {0, 0, 5}, 0.02, 0, branch, 0));
    const Placed p = placeAll(many, levelsOf({leafyLevel(30000, 5)}));
    EXPECT_EQ(p.total, 4 * 30000);
}

TEST(LeafPlacement, LeafPointCountFollowsTheTrunk) {
    LeafShapes shapes;
    InitLeafShapes(shapes);
    const struct {
        int8_t type;
        int points;
    } cases[] = {{0, 3}, {2, 3}, {3, 4}, {8, 4}, {kUserLeaf, 1}};
    for (const auto& c : cases) {
        TLevel trunk = leafyLevel(1, 5);
        trunk.LeafType = c.type;
        // The second level keeps its four-point type in each case, so the expected 3 and 1 can
        // come only from the first level.
        EXPECT_EQ(LeafPointCount(levelsOf({trunk, leafyLevel(1, 5)}), shapes), c.points);
    }
}

}  // namespace
}  // namespace vimble
