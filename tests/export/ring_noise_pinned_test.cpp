// Ring noise pinned: with scripted draws every wood corner has one exact place,
// worked out by hand from the ring rule, so a changed noise amplitude, a
// radius halved, a ring turned the wrong way or a draw taken out of turn
// fails here.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "export/export_fixtures.h"
#include "export/mesh/wood_vertices.h"

namespace vimble {
namespace {

using test::levelsOf;
using test::plainLevel;
using test::Recorder;
using test::segment;
using test::withStub;

constexpr double kPi = std::numbers::pi;

TEST(RingNoisePinned, EveryCornerTakesItsOwnDrawAfterTheBranchHook) {
    // Branch 2 upright on level 1 (4 sides, noise 10); on level 2 (3 sides,
    // noise 20) branch 3 along +X, branch 4 along -Y and branch 5 level
    // along the diagonal of +X and +Y.
    TLevel trunk = plainLevel(4);
    trunk.DiameterNoise = 10;
    TLevel twig = plainLevel(3);
    twig.DiameterNoise = 20;
    const SegmentList segments = withStub(
        {segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2), segment({0, 0, 1}, {2, 0, 1}, 0.05, 1, 3),
         segment({0, 0, 1}, {0, -2, 1}, 0.05, 1, 4), segment({0, 0, 1}, {1, 1, 1}, 0.05, 1, 5)});
    // The hook (the leaf generator, when the tree has leaves) draws first at
    // each branch start; then one draw per corner.
    const std::vector<double> corner_draws[] = {
        {0, 0.25, 0.75, 0.5}, {1.0 / 8, 0.5, 0.75}, {0.625, 0.375, 0.5}, {0.5, 0.75, 0.25}};
    const double kHookDraws[] = {0.9, 0.8, 0.7, 0.6};
    std::vector<double> script;
    for (std::size_t b = 0; b < 4; ++b) {
        script.push_back(kHookDraws[b]);
        script.insert(script.end(), corner_draws[b].begin(), corner_draws[b].end());
    }
    Random rnd = Random::scripted(script);
    std::vector<double> hook_draws;
    Recorder rec;
    WriteWoodVertices(segments, levelsOf({trunk, twig}), rnd, rec,
                      [&](std::size_t, const TLevel&) { hook_draws.push_back(rnd.next()); });
    EXPECT_EQ(rnd.remaining(), 0u);
    EXPECT_EQ(hook_draws, (std::vector<double>{0.9, 0.8, 0.7, 0.6}));

    // Radius r = Diameter + (u - 0.5) * DiameterNoise / 50, corner angle
    // a = 2 pi i / s. Upright: C + (r cos a, r sin a, 0). Along +X the ring
    // stands in the Y-Z plane: C + (0, r sin a, -r cos a). Along -Y it
    // stands in the X-Z plane: C + (r cos a, 0, r sin a). Along the diagonal
    // Rz(pi/4) Ry(pi/2) Rz(-pi/4) takes (p, q, 0) to ((p - q)/2, (q - p)/2,
    // -(p + q)/sqrt 2).
    std::vector<TPoint3D> expected;
    const double trunk_r[] = {0.1 - 0.1, 0.1 - 0.05, 0.1 + 0.05, 0.1};
    for (int i = 0; i < 4; ++i) {
        const double a = 2 * kPi * i / 4;
        expected.push_back({trunk_r[i] * std::cos(a), trunk_r[i] * std::sin(a), 1});
    }
    const double x_r[] = {0.05 - 0.15, 0.05, 0.05 + 0.1};
    for (int i = 0; i < 3; ++i) {
        const double a = 2 * kPi * i / 3;
        expected.push_back({2, x_r[i] * std::sin(a), 1 - x_r[i] * std::cos(a)});
    }
    const double y_r[] = {0.05 + 0.05, 0.05 - 0.05, 0.05};
    for (int i = 0; i < 3; ++i) {
        const double a = 2 * kPi * i / 3;
        expected.push_back({y_r[i] * std::cos(a), -2, 1 + y_r[i] * std::sin(a)});
    }
    const double diagonal_r[] = {0.05, 0.05 + 0.1, 0.05 - 0.1};
    for (int i = 0; i < 3; ++i) {
        const double a = 2 * kPi * i / 3;
        const double p = diagonal_r[i] * std::cos(a);
        const double q = diagonal_r[i] * std::sin(a);
        expected.push_back({1 + (p - q) / 2, 1 + (q - p) / 2, 1 - (p + q) / std::sqrt(2.0)});
    }
    ASSERT_EQ(rec.vertices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string what = "corner " + std::to_string(i);
        EXPECT_NEAR(rec.vertices[i].X, expected[i].X, 1e-15) << what;
        EXPECT_NEAR(rec.vertices[i].Y, expected[i].Y, 1e-15) << what;
        EXPECT_NEAR(rec.vertices[i].Z, expected[i].Z, 1e-15) << what;
    }
}

}  // namespace
}  // namespace vimble
