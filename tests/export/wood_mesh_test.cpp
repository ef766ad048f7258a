// The wood: counts, rings, texture coordinates and faces of hand-made trees.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "export/export_fixtures.h"
#include "export/mesh/branch_walk.h"
#include "export/mesh/wood_counts.h"
#include "export/mesh/wood_faces.h"
#include "export/mesh/wood_tex_vertices.h"
#include "export/mesh/wood_vertices.h"
#include "grow/geometry.h"
#include "tree/error.h"

namespace vimble {
namespace {

using test::Face;
using test::levelsOf;
using test::plainLevel;
using test::Recorder;
using test::segment;
using test::withStub;

// The counts are kept beside the recorded output, so a test can compare what was announced with
// what was really written.
struct Wood {
    Recorder rec;
    int32_t vertex_count = 0;
    int32_t face_count = 0;
};

// Both counts are taken before anything is written, and all three writers share one recorder. Only
// the vertex writer is given the random numbers, so the seed cannot affect texture coordinates or
// faces. The empty last argument of WriteWoodVertices leaves out the callback that reports where
// each branch starts.
Wood meshOf(const SegmentList& segments, const LevelList& levels, uint64_t seed = 1) {
    Wood w;
    Random rnd(seed);
    w.vertex_count = CountWoodVertices(segments, levels);
    w.face_count = CountWoodFaces(segments, levels);
    WriteWoodVertices(segments, levels, rnd, w.rec, {});
    WriteWoodTexVertices(segments, levels, w.rec);
    WriteWoodFaces(segments, levels, w.rec);
    return w;
}

// The false flag marks a cap. The cap of a four-sided tube has as many corners as a side, so the
// corner count alone would not tell them apart.
Face cap(std::vector<int32_t> corners) {
    return {std::move(corners), false};
}
// Corners go round the quad: a and b lie on one ring, c and d on the next ring in the opposite
// order, as in 0, 1, 4, 3 for three sides.
Face side(int32_t a, int32_t b, int32_t c, int32_t d) {
    return {{a, b, c, d}, true};
}

TEST(WoodMesh, OneUprightSegmentIsARingWithTwoCaps) {
    // withStub puts the root stub at index 0, so the segments listed here start at index 1. The
    // last two arguments of segment are the level, counted from 0, and the branch number.
    const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2)});
    const Wood w = meshOf(segments, levelsOf({plainLevel(4)}));

    // Each segment gives one ring, so 4 sides * 1 segment = 4 corners. With no second ring to join
    // there are no sides, only the two caps.
    EXPECT_EQ(w.vertex_count, 4);
    EXPECT_EQ(w.face_count, 2);
    // The ring lies at the segment's end, Z = 1, and nothing is written at its start. Corner i
    // stands at the angle 2 * pi * i / 4 from +X toward +Y, and the 0.1 is its distance from the
    // axis.
    const TPoint3D expected[] = {{0.1, 0, 1}, {0, 0.1, 1}, {-0.1, 0, 1}, {0, -0.1, 1}};
    ASSERT_EQ(w.rec.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(w.rec.vertices[i].X, expected[i].X, 1e-15);
        EXPECT_NEAR(w.rec.vertices[i].Y, expected[i].Y, 1e-15);
        EXPECT_NEAR(w.rec.vertices[i].Z, expected[i].Z, 1e-15);
    }
    // U is i / sides, so it stops at 0.75 and no extra corner closes the seam at 1. V is 0 on a
    // branch's first ring.
    const std::vector<std::pair<double, double>> tex{{0, 0}, {0.25, 0}, {0.5, 0}, {0.75, 0}};
    EXPECT_EQ(w.rec.tex, tex);
    // Start and end cap share the only ring and run round it in opposite directions, so they face
    // away from each other.
    EXPECT_EQ(w.rec.faces, (std::vector<Face>{cap({3, 2, 1, 0}), cap({0, 1, 2, 3})}));
}

TEST(WoodMesh, TwoSegmentsGetSidesBetweenTheirRings) {
    const SegmentList segments = withStub(
        {segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2), segment({0, 0, 1}, {0, 0, 2}, 0.1, 0, 2)});
    const Wood w = meshOf(segments, levelsOf({plainLevel(3)}));

    EXPECT_EQ(w.vertex_count, 6);
    // Two caps plus 3 sides for the one gap between rings: 2 + 3 * (2 - 1) = 5.
    EXPECT_EQ(w.face_count, 5);
    EXPECT_EQ(w.rec.vertices.size(), 6u);
    // The order is start cap, sides, end cap. The last side wraps from corner 2 back to corner 0,
    // and on the upper ring from 5 back to 3.
    EXPECT_EQ(w.rec.faces, (std::vector<Face>{cap({2, 1, 0}), side(0, 1, 4, 3), side(1, 2, 5, 4),
                                              side(2, 0, 3, 5), cap({3, 4, 5})}));
}

TEST(WoodMesh, SecondBranchStartsItsOwnTube) {
    // Branch 2 on level 1 (3 sides, two segments), branch 3 on level 2 (4 sides).
    const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2),
                                           segment({0, 0, 1}, {0, 0, 2}, 0.1, 0, 2),
                                           segment({0, 0, 1}, {1, 0, 1}, 0.05, 1, 3)});
    const Wood w = meshOf(segments, levelsOf({plainLevel(3), plainLevel(4)}));

    // The trunk gives 2 rings * 3 corners and 5 faces, the second branch 1 ring * 4 corners and 2
    // caps: 6 + 4 = 10 and 5 + 2 = 7.
    EXPECT_EQ(w.vertex_count, 10);
    EXPECT_EQ(w.face_count, 7);
    ASSERT_EQ(w.rec.faces.size(), 7u);
    // Corner numbers run on through the whole tree, so the second branch starts at 6. No side
    // joins it to the trunk, although it begins where a trunk segment ends.
    EXPECT_EQ(w.rec.faces[5], cap({9, 8, 7, 6}));
    EXPECT_EQ(w.rec.faces[6], cap({6, 7, 8, 9}));
    ASSERT_EQ(w.rec.tex.size(), 10u);
    EXPECT_EQ(w.rec.tex[6], std::make_pair(0.0, 0.0));
    EXPECT_EQ(w.rec.tex[9], std::make_pair(0.75, 0.0));
}

TEST(WoodMesh, CapCornersFollowFromSidesAndRings) {
    // Writers that place the caps without the face list count on this.
    for (const auto& [sides, rings] : {std::pair{2, 1}, {3, 3}, {4, 1}, {8, 2}}) {
        SCOPED_TRACE(std::to_string(sides) + " sides, " + std::to_string(rings) + " rings");
        SegmentList tube = withStub({});
        // Segments in a row with the same branch number form one tube, so each pass adds a ring
        // and not a new branch.
        for (int r = 0; r < rings; ++r)
            tube.append(segment({0, 0, 1.0 * r}, {0, 0, r + 1.0}, 0.1, 0, 2));
        const Wood w = meshOf(tube, levelsOf({plainLevel(sides)}));
        // The start cap runs down the first ring and the end cap up the last one. For 8 sides and
        // 2 rings that is 7 to 0 and 8 to 15.
        Face start = cap({});
        Face end = cap({});
        for (int c = 0; c < sides; ++c) {
            start.corners.push_back(static_cast<int32_t>(startCapCorner(sides, c)));
            end.corners.push_back(static_cast<int32_t>(endCapCorner(rings, sides, c)));
        }
        // front() and back() are undefined on an empty vector, so the test has to stop here if no
        // face was written.
        ASSERT_FALSE(w.rec.faces.empty());
        EXPECT_EQ(w.rec.faces.front(), start);
        EXPECT_EQ(w.rec.faces.back(), end);
    }
}

TEST(WoodMesh, NoSidesLeavesEmptyCaps) {
    // A negative side count is taken as none, like 0, so the counts still
    // match what is written.
    for (int8_t sides : {int8_t{0}, int8_t{-3}}) {
        // With three segments a count of -3 used as it stands would give -3 * 3 = -9 corners and 2
        // - 3 * 2 = -4 faces, so these numbers show whether it was taken as 0.
        const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2),
                                               segment({0, 0, 1}, {0, 0, 2}, 0.1, 0, 2),
                                               segment({0, 0, 2}, {0, 0, 3}, 0.1, 0, 2)});
        const Wood w = meshOf(segments, levelsOf({plainLevel(sides)}));
        // int8_t is a character type to a stream, so int{} is needed to print the number.
        EXPECT_EQ(w.vertex_count, 0) << int{sides};
        EXPECT_EQ(w.face_count, 2) << int{sides};
        EXPECT_TRUE(w.rec.vertices.empty());
        EXPECT_TRUE(w.rec.tex.empty());
        EXPECT_EQ(w.rec.faces, (std::vector<Face>{cap({}), cap({})}));
    }
}

TEST(WoodMesh, MissingLevelsAreServedByTheLastLevel) {
    const SegmentList segments = withStub(
        {segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2), segment({0, 0, 1}, {1, 0, 1}, 0.1, 5, 3)});
    // Level 5 is past the end of the two levels, so the last one with 5 sides serves it: 3 + 5 = 8
    // corners.
    const Wood w = meshOf(segments, levelsOf({plainLevel(3), plainLevel(5)}));
    EXPECT_EQ(w.vertex_count, 8);
    EXPECT_EQ(w.rec.vertices.size(), 8u);
}

TEST(WoodMesh, RingsLieAroundTheEndPointAcrossTheSegment) {
    const TPoint3D from{0.3, -0.2, 1};
    const TPoint3D to{1.3, 0.6, 1.5};
    const SegmentList segments = withStub({segment(from, to, 0.07, 0, 2)});
    const TPoint3D d{to.X - from.X, to.Y - from.Y, to.Z - from.Z};
    for (double noise : {0.0, 3.0}) {
        TLevel lv = plainLevel(7);
        lv.DiameterNoise = noise;
        const Wood w = meshOf(segments, levelsOf({lv}));
        ASSERT_EQ(w.rec.vertices.size(), 7u);
        for (const TPoint3D& p : w.rec.vertices) {
            const TPoint3D r{p.X - to.X, p.Y - to.Y, p.Z - to.Z};
            // Noise moves a corner by at most DiameterNoise / 100.
            EXPECT_NEAR(Distance(p, to), 0.07, noise == 0 ? 1e-15 : noise / 100);
            // The product with the segment's direction stays 0 in the noisy round too, because
            // noise changes a corner's distance from the end point but keeps it in the plane
            // across the segment.
            EXPECT_NEAR(r.X * d.X + r.Y * d.Y + r.Z * d.Z, 0, 1e-14);
        }
    }
}

TEST(WoodMesh, RingsAreThoseOfRingPoint) {
    // Leaning, upright, downward, level, along -Y, and of no length at all.
    const TPoint3D ends[] = {{1.3, 0.6, 1.5}, {0, 0, 2},  {0, 0, -2},      {1, 0, 1},
                             {0, -1, 1},      {-1, 0, 1}, {-0.5, -2, 0.2}, {0, 0, 1}};
    const TPoint3D start{0, 0, 1};
    for (const TPoint3D& end : ends) {
        const SegmentList segments = withStub({segment(start, end, 0.3, 0, 2)});
        const Wood w = meshOf(segments, levelsOf({plainLevel(5)}));
        // SegmentAngles and RingPoint measure phi in the same way, so the angles pass over
        // unchanged. For the end that equals the start they are pi/2 and pi/2, which still defines
        // a ring.
        const Angles dir = SegmentAngles(start, end);
        ASSERT_EQ(w.rec.vertices.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            const TPoint3D q =
                RingPoint(end, 2 * std::numbers::pi * i / 5, 0.3, dir.phi, dir.theta);
            const TPoint3D& p = w.rec.vertices[static_cast<std::size_t>(i)];
            EXPECT_NEAR(p.X, q.X, 1e-15) << end.X << " " << end.Y << " " << end.Z << " " << i;
            EXPECT_NEAR(p.Y, q.Y, 1e-15) << end.X << " " << end.Y << " " << end.Z << " " << i;
            EXPECT_NEAR(p.Z, q.Z, 1e-15) << end.X << " " << end.Y << " " << end.Z << " " << i;
        }
    }
}

// The square of 1e-170 would be 1e-340, which becomes 0, and the square of 1e200 would be 1e400,
// which becomes infinity. A length taken from plain squares would therefore lose the direction.
TEST(WoodMesh, SegmentsWhoseSquaresFailStillGetRings) {
    // Squares of components below about 1e-154 underflow and above 1e154
    // overflow; the ring must still lie around the end, across the segment.
    const struct {
        const char* label;
        TPoint3D end;
        double radius;
        double tolerance;  // far from the origin the corners round to fewer digits
    } cases[] = {
        {"too short to square", {1e-170, 0, 1e-170}, 0.3, 1e-12},
        {"a tiny lean beside a normal height", {1e-160, 1e-161, 1}, 0.3, 1e-12},
        {"too long to square", {0, 1e200, 1e200}, 1e198, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const TPoint3D start{0, 0, 0};
        const SegmentList segments = withStub({segment(start, c.end, c.radius, 0, 2)});
        const Wood w = meshOf(segments, levelsOf({plainLevel(5)}));
        ASSERT_EQ(w.rec.vertices.size(), 5u);
        // Dividing by the radius makes the tolerance relative, so one check serves radii from 0.3
        // to 1e198.
        for (const TPoint3D& p : w.rec.vertices)
            EXPECT_NEAR(Distance(p, c.end) / c.radius, 1, c.tolerance)
                << p.X << " " << p.Y << " " << p.Z;
        for (const auto& [u, v] : w.rec.tex)
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(WoodMesh, EveryCornerDrawsOneNumber) {
    const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2),
                                           segment({0, 0, 1}, {0, 0, 2}, 0.1, 0, 2),
                                           segment({0, 0, 1}, {1, 0, 1}, 0.05, 1, 3)});
    const LevelList levels = levelsOf({plainLevel(3), plainLevel(4)});
    // The rings have 3 + 3 + 4 = 10 corners. Each draws a number even though these levels have no
    // noise, so the draws that follow do not depend on the noise setting.
    Random rnd(7);
    Recorder rec;
    std::vector<std::size_t> starts;
    WriteWoodVertices(segments, levels, rnd, rec,
                      [&](std::size_t first, const TLevel&) { starts.push_back(first); });
    // The callback comes once for each branch with the index of its first segment: 1 follows the
    // stub, and 3 follows the trunk's two segments.
    EXPECT_EQ(starts, (std::vector<std::size_t>{1, 3}));
    // A second generator with the same seed is moved on by ten. The next numbers agree only if the
    // writer left its own generator at the same place.
    Random expected(7);
    for (int i = 0; i < 10; ++i)
        expected.next();
    EXPECT_EQ(rnd.next(), expected.next());
}

TEST(WoodMesh, TextureRunsAlongTheWholeBranch) {
    // Lengths 1, 2 and 1: V is the length behind each ring over the whole 4.
    const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2),
                                           segment({0, 0, 1}, {0, 0, 3}, 0.1, 0, 2),
                                           segment({0, 0, 3}, {0, 0, 4}, 0.1, 0, 2)});
    const Wood w = meshOf(segments, levelsOf({plainLevel(2)}));
    // The first segment's length counts in the total but not in the numerator: V is 0/4, then 2/4,
    // then (2 + 1)/4. The last ring therefore stays below 1.
    const std::vector<std::pair<double, double>> tex{{0, 0},     {0.5, 0},  {0, 0.5},
                                                     {0.5, 0.5}, {0, 0.75}, {0.5, 0.75}};
    EXPECT_EQ(w.rec.tex, tex);
    EXPECT_EQ(BranchLength(segments, 1), 4);
}

TEST(WoodMesh, BranchOfZeroLengthKeepsTextureAtZero) {
    const SegmentList segments = withStub(
        {segment({0, 0, 1}, {0, 0, 1}, 0.1, 0, 2), segment({0, 0, 1}, {0, 0, 1}, 0.1, 0, 2)});
    // The length is kept at 1e-6 instead of 0, so V becomes 0 / 1e-6 = 0 and not the undefined 0 /
    // 0.
    EXPECT_EQ(BranchLength(segments, 1), 1e-6);
    const Wood w = meshOf(segments, levelsOf({plainLevel(3)}));
    for (const auto& [u, v] : w.rec.tex)
        EXPECT_EQ(v, 0);
}

// A corner that is not a number is refused where it is made, naming the
// level and the settings that made it.
TEST(WoodMesh, RingsOfNoFiniteNumberAreRefused) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The messages count levels from 1, so the segment on level 1 is reported as level 2. In the
    // last case both ends are finite, but their difference of 2e308 is beyond the largest double,
    // about 1.8e308.
    const struct {
        const char* label;
        TSegment segment;
        double noise;
        const char* message;
    } cases[] = {
        {"endless diameter", segment({0, 0, 0}, {0, 0, 1}, kInf, 1, 3), 0,
         "level 2: a ring corner is not a finite number (segment end 0, 0, 1, diameter INF, "
         "DiameterNoise 0) (Invalid floating point operation)"},
        {"endless noise", segment({0, 0, 0}, {0, 0, 1}, 0.1, 1, 3), kInf,
         "level 2: a ring corner is not a finite number (segment end 0, 0, 1, diameter 0.1, "
         "DiameterNoise INF) (Invalid floating point operation)"},
        {"a segment longer than the doubles reach",
         segment({-1e308, 0, 0}, {1e308, 0, 0}, 0.1, 1, 3), 0,
         "level 2: a ring corner is not a finite number (segment end 1E308, 0, 0, diameter 0.1, "
         "DiameterNoise 0) (Invalid floating point operation)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LevelList levels = levelsOf({plainLevel(4), plainLevel(4)});
        // Only the second level gets the noise, so the trunk's ring can still be written before
        // the error.
        levels[1].DiameterNoise = c.noise;
        const SegmentList segments =
            withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2), c.segment});
        Random rnd(1);
        Recorder rec;
        try {
            WriteWoodVertices(segments, levels, rnd, rec, {});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The error comes before any corner of the bad ring reaches the recorder, while the rings
        // already written stay there.
        EXPECT_EQ(rec.vertices.size(), 4u);  // the trunk's ring
    }
}

TEST(WoodMesh, OnlyTheRootStubGivesNothing) {
    // The stub is no branch, so it does not even get the two caps that a branch without sides
    // keeps.
    const Wood w = meshOf(withStub({}), levelsOf({plainLevel(6)}));
    EXPECT_EQ(w.vertex_count, 0);
    EXPECT_EQ(w.face_count, 0);
    EXPECT_TRUE(w.rec.vertices.empty());
    EXPECT_TRUE(w.rec.faces.empty());
}

}  // namespace
}  // namespace vimble
