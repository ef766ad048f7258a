#include "export/lod/level_of_detail.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>

#include "export/lod/branch_reduction.h"
#include "export/lod/leaf_merging.h"
#include "export/lod/lod_levels.h"
#include "export/lod/lod_wind.h"
#include "export/lod/mesh_simplify.h"
#include "export/mesh/leaf_texture_box.h"
#include "export/mesh/outline_triangles.h"
#include "export/mesh/parallel_jobs.h"

namespace vimble {

namespace {

// Halvings of the span of fold areas searched for the least that fits.
constexpr int kFoldSearchSteps = 24;
// Leaves are merged in cubes of this many pixels a side.
constexpr double kLeafCubePixels = 3.0;
// How far meshoptimizer may move the wood's surface, in pixels.
constexpr double kSimplifyPixels = 1.0;
// meshoptimizer is tried while the rules leave at most this many times the
// level's share: beyond it no simplification within a pixel gets there.
constexpr double kSimplifyReach = 2.0;
// Each further try of the rules takes a pixel this much larger...
constexpr double kPixelStep = 1.25;
// ... up to this many times; then meshoptimizer merges corners on a grid.
constexpr int kPixelSteps = 24;

int64_t branchTriangles(const LodBranch& b) {
    const int64_t rings = static_cast<int64_t>(b.end_segment - b.first_segment);
    if (b.sides >= 3)
        return 2 * b.sides * (rings - 1) + 2 * (b.sides - 2);
    if (b.sides == 2)
        return 4 * (rings - 1);
    return 0;  // no sides, or one whose faces all repeat a corner
}

// The corners appendTube makes of the branches of the plans that have
// triangles.
std::size_t woodCorners(const std::vector<BranchPlan>& plans) {
    std::size_t n = 0;
    for (const BranchPlan& plan : plans) {
        if (plan.triangles() == 0)
            continue;
        const auto sides = static_cast<std::size_t>(plan.sides);
        n += plan.rings.size() * (sides + 1);
        if (sides >= 3)
            n += ((plan.start_cap ? 1u : 0u) + (plan.end_cap ? 1u : 0u)) * sides;
    }
    return n;
}

// The wood of the plans, and with `wind` every corner's. Its lists are
// made as large as they get at once: a level is the larger part of the
// plant's memory.
void buildWood(const SegmentList& segments, const LodSkeleton& skeleton,
               const std::vector<BranchPlan>& plans, const TreeWind* wind, LodMesh& wood) {
    const int64_t triangles = woodTriangles(plans);
    wood.indices.reserve(static_cast<std::size_t>(3 * triangles));
    const std::size_t corners = woodCorners(plans);
    wood.vertices.reserve(corners);
    std::optional<LodWind> wind_of;
    if (wind) {
        wind_of.emplace(*wind, skeleton);
        wood.wind.reserve(corners);
    }
    WoodBranch branch;
    WoodTexture texture;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const BranchPlan& plan = plans[i];
        if (plan.triangles() == 0)
            continue;
        reducedBranch(segments, skeleton, i, plan, branch);
        appendTube(branch, plan.start_cap, plan.end_cap, texture, wood);
        assert(wood.vertices.size() <= corners);
        if (wind_of) {
            wind_of->tube(i, plan, wood);
            assert(wood.wind.size() == wood.vertices.size());
        }
    }
}

// The leaves merged in cubes of `cube`, and with `wind` every corner's.
void buildLeaves(const LodSkeleton& skeleton, double cube, const TreeWind* wind, LodMesh& out) {
    const TLeafShape shape = lighterLeafShape(skeleton);
    if (leafTriangles(shape) == 0)
        return;
    const auto uv = outlineTexCoords(shape);
    const std::vector<OutlineTriangle> triangles = outlineTriangles(shape);
    const std::size_t points = static_cast<std::size_t>(shape.LastPoint) + 1;
    std::vector<TPoint3D> corners(points);
    std::vector<uint32_t> stands_for;
    const std::vector<LodLeaf> leaves = mergeLeaves(skeleton, cube, wind ? &stands_for : nullptr);
    std::optional<LodWind> wind_of;
    if (wind) {
        wind_of.emplace(*wind, skeleton);
        out.wind.reserve(leaves.size() * points);
        out.wind_sources.reserve(leaves.size());
    }
    out.vertices.reserve(leaves.size() * points);
    out.indices.reserve(leaves.size() * 3 * static_cast<std::size_t>(leafTriangles(shape)));
    for (std::size_t m = 0; m < leaves.size(); ++m) {
        const LodLeaf& leaf = leaves[m];
        for (std::size_t j = 0; j < points; ++j)
            corners[j] = leaf.at(static_cast<double>(shape.X[j]), static_cast<double>(shape.Y[j]));
        appendLeaf(corners, std::span(uv).first(points), triangles, out);
        if (!wind_of)
            continue;
        wind_of->leaf(stands_for[m], leaf.origin, corners, out);
    }
}

// The wood of a level in at most `budget` triangles: the rules at `pixel`,
// folding the branches that show least first; then meshoptimizer within about a
// pixel; then the rules for ever larger pixels; and at the last a grid of
// corners. False when meshoptimizer had to take it further than the rules.
bool reduceWood(const SegmentList& segments, const LodSkeleton& skeleton, const TreeWind* wind,
                double pixel, int64_t budget, std::vector<BranchPlan>& plans, LodMesh& wood,
                double& used_pixel) {
    for (int step = 0;; ++step, pixel *= kPixelStep) {
        used_pixel = pixel;
        if (planWithinBudget(segments, skeleton, pixel, budget, kFoldSearchSteps, plans)) {
            buildWood(segments, skeleton, plans, wind, wood);
            return true;
        }
        if (woodTriangles(plans) <= kSimplifyReach * static_cast<double>(budget)) {
            LodMesh simpler;
            buildWood(segments, skeleton, plans, wind, simpler);
            if (simplifyMesh(simpler, budget, kSimplifyPixels * pixel)) {
                wood = std::move(simpler);
                return false;
            }
        }
        if (step == kPixelSteps) {
            buildWood(segments, skeleton, plans, wind, wood);
            simplifyMeshSloppy(wood, budget);
            return false;
        }
    }
}

// The leaves of a level in at most `budget` triangles: merged in the
// smallest cubes (from a few pixels on) that keep to it.
void reduceLeaves(const LodSkeleton& skeleton, const TreeWind* wind, double pixel, int64_t per_leaf,
                  int64_t budget, LodMesh& leaves, double& cube) {
    if (per_leaf == 0 || skeleton.leaves.empty())
        return;
    cube = kLeafCubePixels * pixel;
    const double largest = 2 * skeleton.size();
    while (mergedLeafCount(skeleton, cube) * per_leaf > budget) {
        if (cube > largest)
            return;  // not even one leaf fits
        cube *= kPixelStep;
    }
    buildLeaves(skeleton, cube, wind, leaves);
}

}  // namespace

int64_t fullModelTriangles(const LodSkeleton& skeleton) {
    int64_t n = 0;
    for (const LodBranch& b : skeleton.branches)
        n += branchTriangles(b);
    return n + static_cast<int64_t>(skeleton.leaves.size()) * leafTriangles(skeleton.outline);
}

LevelOfDetail buildLevelOfDetail(const SegmentList& segments, const LodSkeleton& skeleton,
                                 int level, int64_t full_triangles, const TreeWind* wind) {
    assert(level >= 1 && level < kMaxLevelsOfDetail);
    const auto k = static_cast<std::size_t>(level);
    const auto budget = static_cast<int64_t>(
        std::floor(kLevelTriangleShare[k] * static_cast<double>(full_triangles)));
    LevelOfDetail lod;
    const double size = skeleton.size();
    if (!(size > 0) || budget <= 0)
        return lod;
    const double pixel = size / kLevelLargestPixels[k];

    // The leaves show the crown's outline, the twigs under them hardly:
    // the leaves keep their finest merging while the wood can make room for
    // them, folding every branch the rules let fold. Else
    // they take what the wood so folded leaves, but never less than their
    // part of the full model's triangles.
    const int64_t per_leaf = leafTriangles(lighterLeafShape(skeleton));
    const int64_t finest_leaves = mergedLeafCount(skeleton, kLeafCubePixels * pixel) * per_leaf;
    std::vector<BranchPlan> plans;
    planBranches(segments, skeleton, pixel, foldEverythingArea(skeleton, pixel), plans);
    const int64_t coarsest_wood = woodTriangles(plans);
    int64_t leaf_budget = finest_leaves;
    if (finest_leaves + coarsest_wood > budget) {
        const int64_t full_leaves =
            static_cast<int64_t>(skeleton.leaves.size()) * leafTriangles(skeleton.outline);
        leaf_budget = std::min(
            finest_leaves, std::max(budget - coarsest_wood, budget * full_leaves / full_triangles));
    }
    const int64_t wood_budget = budget - leaf_budget;
    lod.simplified =
        !reduceWood(segments, skeleton, wind, pixel, wood_budget, plans, lod.wood, lod.pixel);
    reduceLeaves(skeleton, wind, pixel, per_leaf, leaf_budget, lod.leaves, lod.leaf_cube);
    optimizeMeshOrder(lod.wood);
    optimizeMeshOrder(lod.leaves);
    return lod;
}

std::vector<LevelOfDetail> buildLevelsOfDetail(const SegmentList& segments, const LevelList& levels,
                                               const LeafShapes& shapes, const Random& rnd,
                                               LeafForm leaves, int count, unsigned workers,
                                               const TreeWind* wind) {
    assert(count >= 1 && count <= kMaxLevelsOfDetail);
    std::vector<LevelOfDetail> out(static_cast<std::size_t>(count > 1 ? count - 1 : 0));
    if (out.empty())
        return out;
    const LodSkeleton skeleton =
        buildLodSkeleton(segments, levels, shapes, rnd, leaves, workers, wind != nullptr);
    const int64_t full = fullModelTriangles(skeleton);
    // One level a job: the levels share nothing but the skeleton.
    runJobs(out.size(), workers, [&](std::size_t i, unsigned) {
        out[i] = buildLevelOfDetail(segments, skeleton, static_cast<int>(i) + 1, full, wind);
    });
    return out;
}

}  // namespace vimble
