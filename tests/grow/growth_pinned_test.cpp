// Growth pinned down: scripted random numbers go in, and the exact segments
// worked out by hand from the growth rules must come out. A changed formula,
// a swapped pair of draws or one draw more or less moves some coordinate
// here. Every expected value below is derived in the comments beside it.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "grow/growth.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTight = 1e-12;

// The step of OffsetPoint, written out again here: phi from +Y toward +X.
TPoint3D offset(const TPoint3D& p, double d, double phi, double theta) {
    return {p.X + d * std::sin(theta) * std::sin(phi), p.Y + d * std::sin(theta) * std::cos(phi),
            p.Z + d * std::cos(theta)};
}

TPoint3D along(const TPoint3D& unit, double d) {
    return {unit.X * d, unit.Y * d, unit.Z * d};
}

void expectPoint(const TPoint3D& got, const TPoint3D& want, const std::string& what,
                 double tolerance = kTight) {
    EXPECT_NEAR(got.X, want.X, tolerance) << what << " X";
    EXPECT_NEAR(got.Y, want.Y, tolerance) << what << " Y";
    EXPECT_NEAR(got.Z, want.Z, tolerance) << what << " Z";
}

// A level without noise that grows straight on: every angle profile at 100,
// starting angle and direction those of the parent, full length.
TLevel quietLevel() {
    TLevel lv = defaultLevel(0.3L);
    ConstProfile(lv.StartAngleProfile, 100);
    ConstProfile(lv.StartDirProfile, 0);
    ConstProfile(lv.AngleProfile, 100);
    ConstProfile(lv.DirProfile, 100);
    ConstProfile(lv.LengthProfile, 200);
    lv.AngleNoise = 0;
    lv.DirNoise = 0;
    lv.StartAngleNoise = 0;
    lv.LengthNoise = 0;
    lv.Length = 1;
    lv.LengthCuts = 0;
    lv.ChildMin = lv.ChildMax = 1;
    return lv;
}

LevelList listOf(const std::vector<TLevel>& levels) {
    LevelList list;
    for (const TLevel& lv : levels)
        list.append(lv);
    return list;
}

std::vector<double> repeated(double value, std::size_t count) {
    return std::vector<double>(count, value);
}

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(GrowthPinned, TrunkSegmentsFollowEveryDrawAndProfileEnd) {
    // One cut: the start piece at cell 0, then segments at cells 50 and 99.
    TLevel lv = quietLevel();
    lv.LengthCuts = 1;
    lv.Length = 4;
    lv.MaxDiameter = 0.2;
    lv.StartAngleProfile.values[0] = 110;
    lv.StartDirProfile.values[0] = 50;
    lv.StartAngleNoise = 10;
    lv.LengthNoise = 10;
    lv.AngleNoise = 20;
    lv.DirNoise = 10;
    const struct {
        int cell, angle, angle_noise, dir, dir_noise, diameter;
    } cells[] = {
        {0, 150, 100, 100, 0, 200}, {50, 50, 200, 160, 100, 100}, {99, 200, 50, 0, 200, 0}};
    for (const auto& c : cells) {
        lv.AngleProfile.values[c.cell] = static_cast<uint8_t>(c.angle);
        lv.AngleNoiseProfile.values[c.cell] = static_cast<uint8_t>(c.angle_noise);
        lv.DirProfile.values[c.cell] = static_cast<uint8_t>(c.dir);
        lv.DirNoiseProfile.values[c.cell] = static_cast<uint8_t>(c.dir_noise);
        lv.DiameterProfile.values[c.cell] = static_cast<uint8_t>(c.diameter);
    }
    // Draws in order: start direction, start angle noise, length; then angle
    // and direction noise of each segment; then the child count.
    Random rnd = Random::scripted({0.75, 0.25, 0.75, 0.625, 0.9, 0.75, 0.0, 0.1, 0.95, 0.3});
    SegmentList segments;
    GrowTree(listOf({lv}), segments, rnd);
    EXPECT_EQ(rnd.remaining(), 0u) << "the trunk takes ten draws, the child count included";

    // The parent is the upright stub: phiP = pi/2, thetaP = 0.
    // phi0 = pi/2 + (0.75 - 0.5) * pi * 50/100 = 5pi/8.
    // theta0 = (110 - 100) * pi/100 + (0.25 - 0.5) * 2pi * 10/100 = pi/10 - pi/20 = pi/20.
    // L = (1 + (0.75 - 0.5) * 10/50) * 200 * 4/200 = 4.2.
    const double length = 4.2;
    // Cell 0, angle 150: pi/20 + (0 - pi/20) * 50/100 = pi/40, noise
    // (0.625 - 0.5) * 100 * pi * 20/10000 = pi/40: theta = pi/20. Direction
    // 100 keeps phi0; its noise profile is 0 there.
    const TPoint3D end0 = offset({0, 0, 0}, length * 1e-6 / 100, 5 * kPi / 8, kPi / 20);
    // Cell 50, angle 50: pi/20 + (2pi - pi/20) * 50/100 = 41pi/40, noise
    // (0.75 - 0.5) * 200 * pi * 20/10000 = 4pi/40: 45pi/40. Direction 160:
    // 5pi/8 + (pi/2 - 5pi/8) * 60/100 = 0.55pi, noise (0 - 0.5) * 100 * pi *
    // 10/10000 = -0.05pi: pi/2. theta is past pi: 2pi - 45pi/40 = 7pi/8 and
    // phi turns by pi to 3pi/2.
    const TPoint3D end1 = offset(end0, length / 2, 3 * kPi / 2, 7 * kPi / 8);
    // Cell 99, angle 200: the parent's 0, noise (0.1 - 0.5) * 50 * pi *
    // 20/10000 = -0.04pi: negative, so theta = 0.04pi and phi turns by pi.
    // Direction 0: phiP + 2pi = 5pi/2, noise (0.95 - 0.5) * 200 * pi *
    // 10/10000 = 0.09pi: 2.59pi, turned: 3.59pi.
    const TPoint3D end2 = offset(end1, length / 2, 3.59 * kPi, 0.04 * kPi);

    ASSERT_EQ(segments.size(), 4u);
    const TPoint3D ends[] = {end0, end1, end2};
    const int positions[] = {0, 50, 99};
    // Trunk diameters: DiameterProfile * MaxDiameter/200 + 1e-4.
    const double diameters[] = {0.2001, 0.1001, 0.0001};
    TPoint3D start{0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const TSegment& s = segments[i + 1];
        const std::string what = "segment " + std::to_string(i);
        expectPoint(s.StartPoint, start, what + " start");
        expectPoint(s.EndPoint, ends[i], what + " end");
        EXPECT_EQ(s.Position, positions[i]) << what;
        EXPECT_NEAR(s.Diameter, diameters[i], 1e-15) << what;
        EXPECT_EQ(s.Parent, 0) << what;
        EXPECT_EQ(s.Level, 0) << what;
        EXPECT_EQ(s.BranchNumber, 2) << what;
        start = ends[i];
    }
}

TEST(GrowthPinned, TurnsOfMoreThanAFullCircleComeBackIntoRange) {
    // theta0 = (255 - 100) * pi/100 + (0.9 - 0.5) * 2pi * 100/100 = 2.35pi:
    // less a full turn it is 0.35pi, and phi stays. Without that step theta
    // would be folded back from past pi and the direction turned instead.
    TLevel lv = quietLevel();
    lv.StartAngleProfile.values[0] = 255;
    lv.StartDirProfile.values[0] = 100;
    lv.StartAngleNoise = 100;
    lv.Length = 2;
    // phi0 = pi/2 + (0.6 - 0.5) * pi = 0.6pi.
    Random rnd = Random::scripted({0.6, 0.9, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
    SegmentList segments;
    GrowTree(listOf({lv}), segments, rnd);
    ASSERT_EQ(segments.size(), 3u);
    const TSegment& s = segments[2];
    expectPoint(s.EndPoint, offset(s.StartPoint, 2, 0.6 * kPi, 0.35 * kPi), "segment");
}

TEST(GrowthPinned, ChildrenOnTheStartPieceAndOnTheLastSegment) {
    // The trunk leans: theta0 = (125 - 100) * pi/100 = pi/4, and
    // phi0 = pi/2 + (1/3 - 0.5) * pi * 100/100 = pi/3. Length 3, one cut:
    // the start piece 3e-8 long, then two segments of 1.5.
    TLevel trunk = quietLevel();
    trunk.StartAngleProfile.values[0] = 125;
    trunk.StartDirProfile.values[0] = 100;
    trunk.Length = 3;
    trunk.LengthCuts = 1;
    trunk.MaxDiameter = 0.5;
    trunk.ChildMin = trunk.ChildMax = 2;  // N = 2 * 3 / (3 + 1e-5), rounded: 2
    ConstProfile(trunk.ChildProfile, 0);
    trunk.ChildProfile.values[0] = 10;
    trunk.ChildProfile.values[60] = 10;

    // The twig reads its position profiles at cell 1 when it sits on the
    // start piece and at cell 99 on the last segment.
    TLevel twig = quietLevel();
    twig.Length = 2;
    twig.MaxDiameter = 50;  // percent of the parent segment's diameter
    twig.StartAngleProfile.values[1] = 150;
    twig.StartAngleProfile.values[99] = 125;
    twig.StartDirProfile.values[1] = 100;
    twig.StartDirProfile.values[99] = 200;
    twig.LengthProfile.values[1] = 100;
    twig.LengthProfile.values[99] = 60;
    twig.DiameterProfile.values[0] = 200;
    twig.DiameterProfile.values[99] = 40;

    const std::vector<double> trunk_draws = {1.0 / 3, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    // First child: r1 = 0 picks cell 0 whatever its value, r2 = 0 puts it at
    // u = 0. Its own draws: direction 0.75, then seven more.
    const std::vector<double> first = {0, 0, 0.75, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    // Second child: r1 = 0.9 gives the target round(0.9 * 20) = 18, reached
    // after cell 60; r2 = 0.5 puts it at u = (60 + 0.5)/99 * 3. Direction
    // draw 0.25.
    const std::vector<double> second = {0.9, 0.5, 0.25, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    Random rnd = Random::scripted(joined(joined(trunk_draws, first), second));
    SegmentList segments;
    GrowTree(listOf({trunk, twig}), segments, rnd);
    EXPECT_EQ(rnd.remaining(), 0u);
    ASSERT_EQ(segments.size(), 8u);  // stub, 3 trunk, 2 + 2 twig segments
    EXPECT_EQ(segments.BranchCount, 4);

    const TPoint3D trunk_unit = offset({0, 0, 0}, 1, kPi / 3, kPi / 4);
    expectPoint(segments[3].EndPoint, along(trunk_unit, 3 + 3e-8), "trunk end");

    // The first child starts at the trunk's base on the start piece (index
    // 1). Its attachment position is round(100 * 3e-8 / 3) = 0, so it reads
    // cell |0 - 1| = 1. The start piece, grown with OffsetPoint direction
    // pi/3, measures pi/2 - pi/3 = pi/6 by SegmentAngles, inclination pi/4.
    // theta0 = pi/4 + (150 - 100) * pi/100 = 3pi/4;
    // phi0 = pi/6 + (0.75 - 0.5) * pi * 100/100 = 5pi/12; L = 100 * 2/200 = 1.
    const TSegment* c1 = &segments[4];
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c1[i].Parent, 1);
        EXPECT_EQ(c1[i].Level, 1);
        EXPECT_EQ(c1[i].BranchNumber, 3);
    }
    EXPECT_EQ(c1[0].Position, 0);
    EXPECT_EQ(c1[1].Position, 99);
    expectPoint(c1[0].StartPoint, {0, 0, 0}, "first child start");
    const TPoint3D c1_unit = offset({0, 0, 0}, 1, 5 * kPi / 12, 3 * kPi / 4);
    expectPoint(c1[1].EndPoint, along(c1_unit, 1 + 1e-8), "first child end");
    // Diameters: parent 0.5 * 200/200 + 1e-4 = 0.5001, times 50 * 200/20000
    // at cell 0 and 50 * 40/20000 at cell 99, plus 1e-4.
    EXPECT_NEAR(c1[0].Diameter, 0.25015, 1e-15);
    EXPECT_NEAR(c1[1].Diameter, 0.05011, 1e-15);

    // The second child lies on the trunk's last segment (index 3), at u
    // along the straight trunk. The walk ends with d = 3 + 3e-8, so its
    // position is round(100 * d / 3) = 100 and it reads cell 99:
    // theta0 = pi/4 + 25 * pi/100 = pi/2; phi0 = pi/6 + (0.25 - 0.5) * pi * 2
    // = -pi/3; L = 60 * 2/200 = 0.6.
    const double u = 60.5 / 99 * 3;
    const TSegment* c2 = &segments[6];
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c2[i].Parent, 3);
        EXPECT_EQ(c2[i].BranchNumber, 4);
    }
    expectPoint(c2[0].StartPoint, along(trunk_unit, u), "second child start");
    const TPoint3D c2_unit = offset({0, 0, 0}, 1, -kPi / 3, kPi / 2);
    const TPoint3D c2_end = along(c2_unit, 0.6 + 0.6e-8);
    expectPoint(c2[1].EndPoint,
                {c2[0].StartPoint.X + c2_end.X, c2[0].StartPoint.Y + c2_end.Y,
                 c2[0].StartPoint.Z + c2_end.Z},
                "second child end");
    // The last trunk segment's diameter is 1e-4: 1e-4 * 50 * 200/20000 + 1e-4.
    EXPECT_NEAR(c2[0].Diameter, 1.5e-4, 1e-15);
}

TEST(GrowthPinned, ChildrenOfBranchesAlongEachAxis) {
    // A horizontal trunk (start angle 150: theta0 = pi/2) of length 2 whose
    // OffsetPoint direction phi0 = pi/2 + (r - 0.5) * 2pi points it along an
    // axis, and one child at its end with the parent's angles. SegmentAngles
    // measures the trunk from +X, OffsetPoint grows the child from +Y, so
    // the child turns: a trunk along +Y has a child along +X, and so on.
    const struct {
        const char* name;
        int trunk_start_angle;
        double direction_draw;
        TPoint3D trunk_axis;
        int child_start_angle;
        bool absolute_dir;
        TPoint3D child_axis;
    } cases[] = {
        {"+Y", 150, 0.25, {0, 1, 0}, 100, false, {1, 0, 0}},
        {"+X", 150, 0.5, {1, 0, 0}, 100, false, {0, 1, 0}},
        {"-Y", 150, 0.75, {0, -1, 0}, 100, false, {-1, 0, 0}},
        {"-X", 150, 0.0, {-1, 0, 0}, 100, false, {0, -1, 0}},
        // Upright: SegmentAngles gives pi/2 and 0; a start angle of 150 lays
        // the child down along OffsetPoint direction pi/2.
        {"up", 100, 0.3, {0, 0, 1}, 150, false, {1, 0, 0}},
        // Measured from direction 0 instead of the parent's: along +Y.
        {"+Y absolute", 150, 0.25, {0, 1, 0}, 100, true, {0, 1, 0}},
        {"-Y absolute", 150, 0.75, {0, -1, 0}, 100, true, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        TLevel trunk = quietLevel();
        trunk.StartAngleProfile.values[0] = static_cast<uint8_t>(c.trunk_start_angle);
        trunk.StartDirProfile.values[0] = 200;
        trunk.Length = 2;
        ConstProfile(trunk.ChildProfile, 0);
        trunk.ChildProfile.values[99] = 200;  // the child sits at the very end
        TLevel child = quietLevel();
        child.StartAngleProfile.values[99] = static_cast<uint8_t>(c.child_start_angle);
        child.AbsoluteDir = c.absolute_dir;

        Random rnd = Random::scripted(joined({c.direction_draw}, repeated(0.5, 17)));
        SegmentList segments;
        GrowTree(listOf({trunk, child}), segments, rnd);
        EXPECT_EQ(rnd.remaining(), 0u) << c.name;
        ASSERT_EQ(segments.size(), 5u) << c.name;
        const TSegment& t = segments[2];
        const TSegment& k = segments[4];
        EXPECT_EQ(k.Parent, 2) << c.name;
        expectPoint(t.EndPoint, along(c.trunk_axis, 2 + 2e-8), std::string(c.name) + " trunk");
        // The child sits where u = L falls on the last segment, 2e-8 short
        // of its end.
        const TPoint3D base = segments[3].StartPoint;
        expectPoint(base, along(c.trunk_axis, 2), std::string(c.name) + " child start");
        const TPoint3D child_end = along(c.child_axis, 1 + 1e-8);
        expectPoint(k.EndPoint, {base.X + child_end.X, base.Y + child_end.Y, base.Z + child_end.Z},
                    std::string(c.name) + " child");
    }
}

TEST(GrowthPinned, ChildCountScalesWithTheLengthDraw) {
    // N = round((ChildMin + r * (ChildMax - ChildMin)) * L / |L0 + 1e-5|),
    // L0 the length without noise. Every child then takes ten draws: two for
    // its place, eight for its own segments and count.
    const struct {
        const char* name;
        int16_t min, max;
        double length, length_noise, length_draw, count_draw;
        int children;
    } cases[] = {
        {"halfway", 2, 10, 1, 0, 0.5, 0.5, 6},
        {"lengthened by half", 2, 10, 1, 100, 0.75, 0.5, 9},  // 6 * 1.5 * 1/(1 + 1e-5)
        {"shortened", 2, 10, 1, 100, 0.25, 0.5, 3},           // 6 * 0.5
        {"swapped bounds", 10, 2, 1, 0, 0.5, 0.25, 8},        // 10 + 0.25 * -8
        {"top of the range", 0, 7, 1, 0, 0.5, 0.999, 7},      // 6.993
        {"tiny length", 8, 8, 1e-5, 0, 0.5, 0.5, 4},          // 8 * 1e-5 / 2e-5
    };
    for (const auto& c : cases) {
        TLevel trunk = quietLevel();
        trunk.ChildMin = c.min;
        trunk.ChildMax = c.max;
        trunk.Length = c.length;
        trunk.LengthNoise = c.length_noise;
        const std::size_t spare = 200;
        Random rnd = Random::scripted(joined(
            {0.5, 0.5, c.length_draw, 0.5, 0.5, 0.5, 0.5, c.count_draw}, repeated(0.5, spare)));
        SegmentList segments;
        GrowTree(listOf({trunk, quietLevel()}), segments, rnd);
        EXPECT_EQ(segments.BranchCount - 2, c.children) << c.name;
        EXPECT_EQ(rnd.remaining(), spare - 10 * static_cast<std::size_t>(c.children)) << c.name;
    }
}

}  // namespace
}  // namespace vimble
