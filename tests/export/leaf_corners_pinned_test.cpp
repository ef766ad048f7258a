// Leaf corners pinned: scripted draws place two leaves on one segment, and
// every corner must land where the leaf rules put it, worked out by hand for
// segments upright, along +X, along +Y and pointing down. The leaf's turn, its
// distance noise, its place along the segment and its outline's tilt and lean
// each move some corner here.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "export/export_fixtures.h"
#include "export/mesh/leaf_placement.h"

namespace vimble {
namespace {

using test::levelsOf;
using test::plainLevel;
using test::Recorder;
using test::segment;
using test::withStub;

constexpr double kPi = std::numbers::pi;
constexpr int16_t kCell = 40;  // the segment's Position

// "4P asymetric wide": (0, 0), (0.5, 0.25), (0, 1), (-0.5, 0.25).
constexpr int8_t kAsymmetricWide = 8;
const double kOutline[4][2] = {{0, 0}, {0.5, 0.25}, {0, 1}, {-0.5, 0.25}};

// Two leaves on a segment of length 2: LeafNumber 2 over a branch as long as
// the level's Length, all of the leaf profile on this one segment.
TLevel leafLevel() {
    TLevel lv = plainLevel(4);
    lv.LeafType = kAsymmetricWide;
    lv.LeafNumber = 2;
    lv.Length = 2;
    ConstProfile(lv.LeafProfile, 128);
    lv.LeafSize = 0.4;
    lv.LeafSizeProfile.values[kCell] = 150;  // size 150 * 0.4 / 200 = 0.3
    lv.LeafAngleProfile.values[kCell] = 60;  // tilt 60 * pi / 200 = 0.3 pi
    lv.LeafDist = 0.1;
    lv.LeafDistProfile.values[kCell] = 100;  // distance 100 * 0.1 / 200 = 0.05
    lv.LeafDistNoise = 20;
    ConstProfile(lv.LeafDirProfile, 200);
    return lv;
}

// Per leaf: the turn's two draws, the distance noise, the place along.
struct LeafDraws {
    double r1, r2, noise, along;
    int cell;  // the LeafDirProfile cell r1 selects
};
// Sum 20000, 200 more per cell: 0.1 * 20000 = 2000 is reached after cell 9,
// 0.6 * 20000 = 12000 after cell 59.
const LeafDraws kLeaves[2] = {{0.1, 0.5, 0.75, 0.25, 9}, {0.6, 0.25, 0.125, 0.875, 59}};

struct Frame {
    const char* name;
    TPoint3D to;
    // Where the leaf's point P lies, t along from the start.
    TPoint3D (*step)(double t);
    // The base's offset from P at distance d and turn sigma.
    TPoint3D (*base)(double d, double sigma);
    // A corner's offset from the base for outline point (x0, y0), already
    // scaled by the size, with tilt tau and turn sigma.
    TPoint3D (*corner)(double x0, double y0, double tau, double sigma);
};

TEST(LeafCornersPinned, CornersFollowTheLeafRulesOnEachAxis) {
    const TPoint3D from{1, 2, 3};
    // Worked out from the rules: P = OffsetPoint(start, t, pi + alpha, beta),
    // B = RingPoint(P, sigma, d, alpha, beta), then the corner's tilt, turn by
    // sigma - pi/2 - alpha, the lean with z negated, and the turn by alpha.
    const Frame frames[] = {
        // Upright (alpha = pi/2, beta = 0): P runs up the segment; the text's
        // own worked form of the corner.
        {"upright",
         {1, 2, 5},
         [](double t) {
             return TPoint3D{0, 0, t};
         },
         [](double d, double s) {
             return TPoint3D{d * std::cos(s), d * std::sin(s), 0};
         },
         [](double x0, double y0, double tau, double s) {
             return TPoint3D{x0 * std::sin(s) + y0 * std::sin(tau) * std::cos(s),
                             -x0 * std::cos(s) + y0 * std::sin(tau) * std::sin(s),
                             -y0 * std::cos(tau)};
         }},
        // Along +X (alpha = 0, beta = pi/2): OffsetPoint measures from +Y, so
        // P runs along -Y; sigma = 0 puts the base below the branch.
        {"along +X",
         {3, 2, 3},
         [](double t) {
             return TPoint3D{0, -t, 0};
         },
         [](double d, double s) {
             return TPoint3D{0, d * std::sin(s), -d * std::cos(s)};
         },
         [](double x0, double y0, double tau, double s) {
             return TPoint3D{-y0 * std::cos(tau),
                             -x0 * std::cos(s) + y0 * std::sin(tau) * std::sin(s),
                             -(x0 * std::sin(s) + y0 * std::sin(tau) * std::cos(s))};
         }},
        // Along +Y (alpha = pi/2, beta = pi/2): P runs along -X.
        {"along +Y",
         {1, 4, 3},
         [](double t) {
             return TPoint3D{-t, 0, 0};
         },
         [](double d, double s) {
             return TPoint3D{d * std::cos(s), 0, -d * std::sin(s)};
         },
         [](double x0, double y0, double tau, double s) {
             return TPoint3D{x0 * std::sin(s) + y0 * std::sin(tau) * std::cos(s),
                             -y0 * std::cos(tau),
                             x0 * std::cos(s) - y0 * std::sin(tau) * std::sin(s)};
         }},
        // Down (alpha = pi/2, beta = pi): the base ring is mirrored, and the
        // lean keeps z as it is instead of turning it over.
        {"down",
         {1, 2, 1},
         [](double t) {
             return TPoint3D{0, 0, -t};
         },
         [](double d, double s) {
             return TPoint3D{d * std::cos(s), -d * std::sin(s), 0};
         },
         [](double x0, double y0, double tau, double s) {
             return TPoint3D{x0 * std::sin(s) + y0 * std::sin(tau) * std::cos(s),
                             x0 * std::cos(s) - y0 * std::sin(tau) * std::sin(s),
                             y0 * std::cos(tau)};
         }},
    };
    const double diameter = 0.02;
    for (const Frame& f : frames) {
        const SegmentList segments = withStub({segment(from, f.to, diameter, 0, 2, kCell)});
        const LevelList levels = levelsOf({leafLevel()});
        LeafShapes shapes;
        InitLeafShapes(shapes);
        std::vector<double> script;
        for (const LeafDraws& d : kLeaves)
            script.insert(script.end(), {d.r1, d.r2, d.noise, d.along});
        Random rnd = Random::scripted(script);
        Recorder rec;
        LeafPlacer placer(segments, levels, shapes, rnd, rec);
        placer.PlaceBranchLeaves(1, levels[0]);
        EXPECT_EQ(placer.LeafTotal(), 2) << f.name;
        EXPECT_EQ(rnd.remaining(), 0u) << f.name;
        ASSERT_EQ(rec.vertices.size(), 8u) << f.name;

        for (int leaf = 0; leaf < 2; ++leaf) {
            const LeafDraws& d = kLeaves[leaf];
            const double sigma = (d.cell + d.r2) / 99 * 2 * kPi;
            // ((u1 - 0.5) * 20/50 + 1) * 0.05 + Diameter.
            const double dist = ((d.noise - 0.5) * 20 / 50 + 1) * 0.05 + diameter;
            const TPoint3D p = f.step(d.along * 2);
            const TPoint3D b = f.base(dist, sigma);
            for (int j = 0; j < 4; ++j) {
                const TPoint3D c =
                    f.corner(0.3 * kOutline[j][0], 0.3 * kOutline[j][1], 0.3 * kPi, sigma);
                const TPoint3D want{from.X + p.X + b.X + c.X, from.Y + p.Y + b.Y + c.Y,
                                    from.Z + p.Z + b.Z + c.Z};
                const TPoint3D& got = rec.vertices[static_cast<std::size_t>(leaf * 4 + j)];
                const std::string what = std::string(f.name) + " leaf " + std::to_string(leaf) +
                                         " point " + std::to_string(j);
                EXPECT_NEAR(got.X, want.X, 1e-14) << what;
                EXPECT_NEAR(got.Y, want.Y, 1e-14) << what;
                EXPECT_NEAR(got.Z, want.Z, 1e-14) << what;
            }
        }
    }
}

}  // namespace
}  // namespace vimble
