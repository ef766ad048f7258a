/*
 * Checks the angle, distance and ring functions against values worked out by hand, then the random
 * position drawn from a profile and the generator behind it. Two conventions for phi meet here:
 * SegmentAngles and RingPoint measure it from +X toward +Y, OffsetPoint from +Y toward +X. Theta
 * is the inclination from +Z in both. The random tests use fixed seeds, so each run repeats the
 * same draws.
 */
#include "grow/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vimble {
namespace {

constexpr double kPi = std::numbers::pi;

// The results run from just above -pi/2 to 3pi/2 and are not brought into one turn from 0: (1, -1)
// gives -pi/4, but (0, -1) gives 3pi/2. The zero vector gives pi/2.
TEST(Geometry, VectorAngleCoversTheCircle) {
    const struct {
        double a, b, angle;
    } cases[] = {{1, 0, 0},         {0, 1, kPi / 2}, {-1, 0, kPi},         {0, -1, 3 * kPi / 2},
                 {1, -1, -kPi / 4}, {0, 0, kPi / 2}, {-1, -1, 5 * kPi / 4}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(VectorAngle(c.a, c.b), c.angle) << c.a << ", " << c.b;
}

TEST(Geometry, SegmentAnglesAndOffsetUseDifferentConventions) {
    // An upright segment has no horizontal part, so its phi is the pi/2 that VectorAngle gives for
    // (0, 0).
    const Angles up = SegmentAngles({0, 0, 0}, {0, 0, 2});
    EXPECT_DOUBLE_EQ(up.phi, kPi / 2);
    EXPECT_DOUBLE_EQ(up.theta, 0);
    const Angles zero = SegmentAngles({1, 2, 3}, {1, 2, 3});
    EXPECT_DOUBLE_EQ(zero.phi, kPi / 2);
    EXPECT_DOUBLE_EQ(zero.theta, kPi / 2);

    // OffsetPoint measures phi from +Y: phi 0 steps along +Y, which
    // SegmentAngles measures back as pi/2.
    const TPoint3D p{1, 1, 1};
    const TPoint3D q = OffsetPoint(p, 1, 0, kPi / 2);
    EXPECT_NEAR(q.X, 1, 1e-15);
    EXPECT_NEAR(q.Y, 2, 1e-15);
    EXPECT_NEAR(q.Z, 1, 1e-15);
    const Angles back = SegmentAngles(p, q);
    EXPECT_NEAR(back.phi, kPi / 2, 1e-12);
    EXPECT_NEAR(back.theta, kPi / 2, 1e-12);

    // The two conventions mirror each other, so an offset direction of 0.3 is measured back as
    // pi/2 - 0.3, while theta comes back unchanged.
    const Angles tilted = SegmentAngles(p, OffsetPoint(p, 2, 0.3, 1.1));
    EXPECT_NEAR(tilted.phi, kPi / 2 - 0.3, 1e-12);
    EXPECT_NEAR(tilted.theta, 1.1, 1e-12);
    EXPECT_DOUBLE_EQ(Distance({0, 0, 0}, {2, 3, 6}), 7);
    // Where the squares would overflow or underflow.
    EXPECT_DOUBLE_EQ(Distance({0, 0, 0}, {2e200, 3e200, 6e200}), 7e200);
    EXPECT_DOUBLE_EQ(Distance({0, 0, 0}, {2e-170, 3e-170, 6e-170}), 7e-170);
}

TEST(Geometry, RingPointLiesAroundTheAxis) {
    const TPoint3D c{1, 2, 3};
    EXPECT_EQ(RingPoint(c, 1.0, 0, 0.4, 0.7), c);
    // Horizontal ring for an upright axis: a is the plain polar angle.
    const TPoint3D flat = RingPoint(c, kPi / 2, 0.5, 0.3, 0);
    EXPECT_NEAR(flat.X, 1, 1e-12);
    EXPECT_NEAR(flat.Y, 2.5, 1e-12);
    EXPECT_NEAR(flat.Z, 3, 1e-12);
    // For a tilted axis every ring point is at radius r and perpendicular to it.
    const double phi = 0.8, theta = 1.2;
    // The unit vector of the axis, with phi taken from +X as RingPoint takes it.
    const double axis[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                            std::cos(theta)};
    for (double a = 0; a < 6.28; a += 0.5) {
        const TPoint3D r = RingPoint(c, a, 0.25, phi, theta);
        const double d[3] = {r.X - c.X, r.Y - c.Y, r.Z - c.Z};
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.25, 1e-12);
        EXPECT_NEAR(d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2], 0, 1e-12);
    }
}

TEST(Geometry, RandomProfilePositionFollowsTheHistogram) {
    Random rnd(7);
    TProfile empty;
    TProfile single;
    single.values[40] = 200;
    TProfile flat;
    ConstProfile(flat, 100);
    int in_cell_40 = 0;
    for (int i = 0; i < 2000; ++i) {
        const double e = RandomProfilePosition(empty, 2, 101, rnd);
        EXPECT_GE(e, 2);
        EXPECT_LT(e, 3);  // the first ninety-ninth of the range
        // The range 0 to 99 makes each cell one unit wide, so cell 40 covers 40 to 41. A draw
        // whose target rounds to 0 stops at cell 0 even though that cell is empty, hence the
        // second allowed range.
        const double s = RandomProfilePosition(single, 0, 99, rnd);
        in_cell_40 += s >= 40 && s < 41;
        EXPECT_TRUE((s >= 40 && s < 41) || s < 1) << s;
        const double f = RandomProfilePosition(flat, 0, 1, rnd);
        EXPECT_GE(f, 0);
        // Cell 99 already begins at the top of the range, so a place inside it is held to the
        // upper bound, and 1 itself can come out.
        EXPECT_LE(f, 1);
        EXPECT_EQ(RandomProfilePosition(flat, 3, 3, rnd), 3);
    }
    EXPECT_GT(in_cell_40, 1950);
}

TEST(Geometry, RandomProfilePositionDrawsTwoNumbers) {
    Random a(11), b(11);
    TProfile flat;
    ConstProfile(flat, 100);
    // One draw picks the cell and one the place inside it. Growth relies on this number, as any
    // change shifts all later draws.
    RandomProfilePosition(flat, 0, 1, a);
    b.next();
    b.next();
    EXPECT_EQ(a.next(), b.next());
}

// Shifting 64 bits by 11 leaves 53, as many as a double holds exactly. Times 2^-53 this gives 0 up
// to 1 - 2^-53, so 1 never comes out.
TEST(Random, IsTheTopBitsOfTheEngine) {
    Random r(42);
    std::mt19937_64 engine(42);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.next(), static_cast<double>(engine() >> 11) * 0x1.0p-53);
}

}  // namespace
}  // namespace vimble
