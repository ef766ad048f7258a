// The rules the lighter levels of detail are made by, on hand-made
// branches and leaves: which rings and sides a branch keeps, which branches
// fold, how wide a tube of fewer sides is, which way its faces look, and
// how leaves merge.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "export/export_fixtures.h"
#include "export/lod/branch_reduction.h"
#include "export/lod/leaf_merging.h"
#include "export/lod/lod_mesh.h"
#include "export/lod/lod_skeleton.h"
#include "export/mesh/leaf_texture_box.h"
#include "tree/leaf_shape.h"

namespace vimble {
namespace {

using test::levelsOf;
using test::plainLevel;
using test::segment;
using test::withStub;

// A branch of segments through `points` on level `level`, each ring of
// radius `radii[i]` (one radius for all when there is one).
std::vector<TSegment> branchThrough(const std::vector<TPoint3D>& points,
                                    const std::vector<double>& radii, int16_t level, int16_t branch,
                                    int32_t parent) {
    std::vector<TSegment> out;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        TSegment s = segment(points[i], points[i + 1], radii.size() == 1 ? radii[0] : radii[i],
                             level, branch);
        s.Parent = parent;
        out.push_back(s);
    }
    return out;
}

SegmentList listOf(const std::vector<std::vector<TSegment>>& branches) {
    SegmentList list = withStub({});
    for (const auto& b : branches)
        for (const TSegment& s : b)
            list.append(s);
    return list;
}

LodSkeleton skeletonOf(const SegmentList& segments, const LevelList& levels) {
    LeafShapes shapes;
    InitLeafShapes(shapes);
    return buildLodSkeleton(segments, levels, shapes, Random(1), LeafForm::kOutline);
}

std::vector<TPoint3D> upFrom(TPoint3D from, int segments, double step) {
    std::vector<TPoint3D> p{from};
    for (int i = 0; i < segments; ++i)
        p.push_back({from.X, from.Y, from.Z + step * (i + 1)});
    return p;
}

TEST(LodRules, ABranchKeepsItsEndsAndTheRingsWhereItBendsOrSwells) {
    const double pixel = 0.01;  // the rules keep within half of it
    std::vector<TPoint3D> bent = upFrom({0, 0, 0}, 8, 1);
    for (std::size_t i = 5; i < bent.size(); ++i)
        bent[i].X += 0.5 * static_cast<double>(i - 4);  // bends at the ring of segment 3
    const struct {
        const char* what;
        std::vector<TPoint3D> points;
        std::vector<double> radii;
        std::vector<uint32_t> rings;
    } cases[] = {
        {"straight and even", upFrom({0, 0, 0}, 8, 1), {0.1}, {0, 7}},
        {"straight, tapering evenly", upFrom({0, 0, 0}, 4, 1), {0.4, 0.3, 0.2, 0.1}, {0, 3}},
        {"bent once", bent, {0.1}, {0, 3, 7}},
        {"swelling at one ring", upFrom({0, 0, 0}, 4, 1), {0.1, 0.1, 0.3, 0.1}, {0, 1, 2, 3}},
        {"swelling by less than the error",
         upFrom({0, 0, 0}, 4, 1),
         {0.1, 0.1, 0.103, 0.1},
         {0, 3}},
    };
    for (const auto& c : cases) {
        const SegmentList segments = listOf({branchThrough(c.points, c.radii, 0, 1, 0)});
        const LodSkeleton skeleton = skeletonOf(segments, levelsOf({plainLevel(8)}));
        std::vector<BranchPlan> plans;
        planBranches(segments, skeleton, pixel, 0, plans);
        ASSERT_EQ(plans.size(), 1u);
        EXPECT_EQ(plans[0].rings, c.rings) << c.what;
    }
}

TEST(LodRules, ARingHasTheFewestSidesThatStayWithinHalfAPixel) {
    const double pixel = 0.01;
    const struct {
        int full_sides;
        double radius;
        int sides;
    } cases[] = {
        {8, 10.0, 8},    // never more than the full model's
        {8, 0.005, 3},   // a ring of a pixel: a triangle
        {12, 0.015, 4},  // 0.015 (1 - cos 45 degrees) < 0.005 < 0.015 (1 - cos 60 degrees)
        {2, 10.0, 2},    // flat strips stay so
    };
    for (const auto& c : cases) {
        const SegmentList segments =
            listOf({branchThrough(upFrom({0, 0, 0}, 2, 1), {c.radius}, 0, 1, 0)});
        const LodSkeleton skeleton =
            skeletonOf(segments, levelsOf({plainLevel(static_cast<int8_t>(c.full_sides))}));
        std::vector<BranchPlan> plans;
        planBranches(segments, skeleton, pixel, 0, plans);
        EXPECT_EQ(plans[0].sides, c.sides) << c.full_sides << " sides, radius " << c.radius;
        // Caps are kept where they are wider than a pixel.
        EXPECT_EQ(plans[0].end_cap, c.sides >= 3 && c.radius > pixel) << c.radius;
    }
}

// A trunk, a thin branch on it and a thick one on that: folding the thin
// one folds what grows on it, and the trunk never folds.
TEST(LodRules, BranchesThatShowLittleFoldWithEverythingOnThem) {
    const double pixel = 0.01;
    const auto trunk = branchThrough(upFrom({0, 0, 0}, 3, 1), {0.002}, 0, 1, 0);
    const auto thin = branchThrough({{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}, {0.002}, 1, 2, 1);
    const auto on_thin = branchThrough({{1, 0, 1}, {1, 1, 1}, {1, 2, 1}}, {0.1}, 2, 3, 4);
    const SegmentList segments = listOf({trunk, thin, on_thin});
    const LodSkeleton skeleton =
        skeletonOf(segments, levelsOf({plainLevel(6), plainLevel(6), plainLevel(6)}));
    ASSERT_EQ(skeleton.branches.size(), 3u);
    EXPECT_EQ(skeleton.branches[1].parent, 0);
    EXPECT_EQ(skeleton.branches[2].parent, 1);
    std::vector<BranchPlan> plans;
    const struct {
        double area;  // square pixels
        std::vector<bool> folded;
    } cases[] = {
        {0, {false, false, false}},
        // The thin branch is 0.4 pixels wide and 100 long.
        {39, {false, false, false}},
        {41, {false, true, true}},
        {foldEverythingArea(skeleton, pixel), {false, true, true}},
    };
    for (const auto& c : cases) {
        planBranches(segments, skeleton, pixel, c.area, plans);
        for (std::size_t i = 0; i < plans.size(); ++i)
            EXPECT_EQ(plans[i].folded, c.folded[i]) << "branch " << i << ", area " << c.area;
        EXPECT_EQ(plans[1].folded ? 0 : plans[1].triangles() + plans[2].triangles(),
                  woodTriangles(plans) - plans[0].triangles());
    }
}

// A tube of fewer sides is wider, so that its flat sides show the full
// tube's width on average (a convex outline's mean width is its perimeter
// over pi), and all its faces look out of it.
TEST(LodRules, FewerSidesShowTheSameMeanWidthAndFaceOutwards) {
    const double radius = 0.1;
    const auto points = upFrom({0, 0, 0}, 4, 1);
    const SegmentList segments = listOf({branchThrough(points, {radius}, 0, 1, 0)});
    const LodSkeleton skeleton = skeletonOf(segments, levelsOf({plainLevel(12)}));
    std::vector<BranchPlan> plans;
    planBranches(segments, skeleton, 0.2, 0, plans);  // a pixel of twice the radius
    const BranchPlan& plan = plans[0];
    ASSERT_EQ(plan.sides, 3);
    WoodBranch branch;
    reducedBranch(segments, skeleton, 0, plan, branch);
    auto perimeter = [](int s) { return 2 * s * std::sin(std::numbers::pi / s); };
    for (std::size_t k = 0; k < branch.corners.size(); ++k) {
        const TPoint3D& centre = branch.rings[k / 3].centre;
        const double r = std::hypot(branch.corners[k].X - centre.X, branch.corners[k].Y - centre.Y);
        EXPECT_NEAR(r * perimeter(3), radius * perimeter(12), 1e-12);
    }

    BranchPlan capped = plan;
    capped.start_cap = capped.end_cap = true;
    LodMesh mesh;
    WoodTexture texture;
    appendTube(branch, true, true, texture, mesh);
    EXPECT_EQ(mesh.triangles(), capped.triangles());
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const TPoint3D& a = mesh.vertices[mesh.indices[t]].position;
        const TPoint3D& b = mesh.vertices[mesh.indices[t + 1]].position;
        const TPoint3D& c = mesh.vertices[mesh.indices[t + 2]].position;
        const double e1[3] = {b.X - a.X, b.Y - a.Y, b.Z - a.Z};
        const double e2[3] = {c.X - a.X, c.Y - a.Y, c.Z - a.Z};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        // Away from the axis for the sides, along it for the caps.
        const double mid[3] = {(a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3,
                               (a.Z + b.Z + c.Z) / 3 - 2.5};
        EXPECT_GT(n[0] * mid[0] + n[1] * mid[1] + n[2] * mid[2], 0) << "triangle " << t / 3;
        // The corners' own normals agree with the winding.
        const auto& shade = mesh.vertices[mesh.indices[t]].normal;
        EXPECT_GT(n[0] * shade[0] + n[1] * shade[1] + n[2] * shade[2], 0) << "triangle " << t / 3;
    }
}

// Leaves whose middles share a cube become one, at their middle and as
// large as they cover together, standing for the leaf nearest that middle
// (whose wind it takes); a leaf alone stays as it is and stands for itself.
TEST(LodRules, LeavesOfOneCubeMergeIntoOneAtTheirMiddle) {
    LeafShapes shapes;
    InitLeafShapes(shapes);
    LodSkeleton skeleton;
    skeleton.outline = shapes[4];  // "4P simetric": its box 0.5 x 1, the leaf half of it
    skeleton.leaf_area_share = 0.5;
    skeleton.min = {0, 0, 0};
    skeleton.max = {10, 10, 10};
    auto leafAt = [](TPoint3D origin, double size) {
        return LodLeaf{origin, {size, 0, 0}, {0, 0, size}};
    };
    skeleton.leaves = {leafAt({1.1, 1, 1}, 0.1), leafAt({1.3, 1, 1.2}, 0.1),
                       leafAt({8.5, 8, 8}, 0.2)};
    const double cube = 1;
    ASSERT_EQ(mergedLeafCount(skeleton, cube), 2);
    EXPECT_EQ(mergedLeafCount(skeleton, 0), 3);
    std::vector<uint32_t> stands_for;
    const std::vector<LodLeaf> merged = mergeLeaves(skeleton, cube, &stands_for);
    ASSERT_EQ(merged.size(), 2u);
    // Both of the pair lie about as near its middle.
    ASSERT_EQ(stands_for.size(), 2u);
    EXPECT_LT(stands_for[0], 2u);
    EXPECT_EQ(stands_for[1], 2u);
    EXPECT_EQ(mergeLeaves(skeleton, 0, &stands_for).size(), 3u);
    EXPECT_EQ(stands_for, (std::vector<uint32_t>{0, 1, 2}));

    // The pair's middle: the leaves' boxes' middles (x 0, y 0.5) averaged.
    const TPoint3D middle = merged[0].at(0, 0.5);
    EXPECT_NEAR(middle.X, 1.2, 1e-12);
    EXPECT_NEAR(middle.Y, 1.0, 1e-12);
    EXPECT_NEAR(middle.Z, 1.15, 1e-12);
    // Two leaves of 0.25 * 0.01 each, strewn over two faces of the cube.
    const double each = 0.5 * 0.5 * 0.01;
    const double together = 2 * -std::expm1(-2 * each / 2);
    const double scale = std::hypot(merged[0].across.X, merged[0].across.Y, merged[0].across.Z);
    EXPECT_NEAR(0.5 * 0.5 * scale * scale, together, 1e-12);
    EXPECT_EQ(merged[1].origin, skeleton.leaves[2].origin);
    EXPECT_EQ(merged[1].across, skeleton.leaves[2].across);
}

TEST(LodRules, MergedLeavesAreDrawnWithTheFewestTriangles) {
    LeafShapes shapes;
    InitLeafShapes(shapes);
    TLeafShape seven;
    seven.LastPoint = 6;
    for (int j = 0; j < 7; ++j) {
        seven.X[static_cast<std::size_t>(j)] = std::sin(j);
        seven.Y[static_cast<std::size_t>(j)] = 1 + std::cos(j);
    }
    const struct {
        TLeafShape outline;
        int last_point;  // of the shape the lighter levels draw
    } cases[] = {{shapes[1], 2}, {shapes[7], 3}, {seven, 3}};
    for (const auto& c : cases) {
        LodSkeleton skeleton;
        skeleton.outline = c.outline;
        const TLeafShape drawn = lighterLeafShape(skeleton);
        EXPECT_EQ(drawn.LastPoint, c.last_point);
        if (c.outline.LastPoint > 3) {
            EXPECT_EQ(drawn, leafCardShape(leafTextureBox(c.outline)));
        }
        EXPECT_LE(leafTriangles(drawn), 2);
    }
}

}  // namespace
}  // namespace vimble
