#include "ui/preview/light_level.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <optional>

#include "export/lod/branch_reduction.h"
#include "export/lod/leaf_merging.h"
#include "export/lod/lod_mesh.h"
#include "export/lod/lod_wind.h"
#include "export/mesh/leaf_texture_box.h"
#include "export/mesh/mesh_source.h"
#include "export/mesh/outline_triangles.h"
#include "export/mesh/wood_texture.h"
#include "export/wind/branch_chain.h"
#include "export/wind/vertex_wind.h"

namespace vimble::ui {

namespace {

// The rules start from the pixel of a tree this many pixels large, about
// the size the preview shows a whole tree at; a level that must be lighter
// takes the pixel ever larger.
constexpr double kStartPixels = 250;
constexpr double kPixelStep = 1.25;
constexpr int kPixelSteps = 24;
// Halvings of the span of fold areas searched for the least that fits.
constexpr int kFoldSearchSteps = 16;
// Leaves are merged in cubes of at least this many pixels a side...
constexpr double kLeafCubePixels = 3.0;
// ... and the cube that keeps to the budget is searched in this many
// halvings of its span.
constexpr int kCubeSearchSteps = 12;

std::array<float, 3> toFloats(const TPoint3D& p) {
    return {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
}

MeshVertex meshVertex(const LodVertex& v) {
    MeshVertex m;
    m.position = toFloats(v.position);
    m.normal = v.normal;
    m.uv = v.uv;
    return m;
}

// The plans of a wood of at most `budget` triangles: the rules at `pixel`,
// folding the branches that show least first, then the rules for ever
// larger pixels. The last try's plans stand when none keeps to it.
void planLightWood(const SegmentList& segments, const LodSkeleton& skeleton, double pixel,
                   int64_t budget, std::vector<BranchPlan>& plans) {
    for (int step = 0; step <= kPixelSteps; ++step, pixel *= kPixelStep)
        if (planWithinBudget(segments, skeleton, pixel, budget, kFoldSearchSteps, plans))
            return;
}

// The wood of the plans, and with `wind` each corner's: a ring's from the
// segment it sits at the end of, as the full model's rings.
void buildWood(const SegmentList& segments, const LodSkeleton& skeleton,
               const std::vector<BranchPlan>& plans, const TreeWind* wind, LightLevel& out) {
    std::optional<LodWind> lod_wind;
    if (wind)
        lod_wind.emplace(*wind, skeleton);
    WoodBranch branch;
    WoodTexture texture;
    LodMesh tube;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const BranchPlan& plan = plans[i];
        if (plan.triangles() == 0)
            continue;
        reducedBranch(segments, skeleton, i, plan, branch);
        tube.vertices.clear();
        tube.indices.clear();
        appendTube(branch, plan.start_cap, plan.end_cap, texture, tube);
        const auto base = static_cast<uint32_t>(out.wood.vertices.size());
        for (const LodVertex& v : tube.vertices)
            out.wood.vertices.push_back(meshVertex(v));
        for (const uint32_t k : tube.indices)
            out.wood.indices.push_back(base + k);
        if (!lod_wind)
            continue;
        tube.wind.clear();
        tube.wind_sources.clear();
        lod_wind->tube(i, plan, tube);
        assert(tube.wind.size() == tube.vertices.size());
        for (std::size_t k = 0; k < tube.wind.size(); ++k)
            out.wood_wind.push_back(windAttributesOf(tube.windOf(k)));
        assert(out.wood_wind.size() == out.wood.vertices.size());
    }
}

// The smallest cube, from a few pixels a side on, whose merged leaves keep
// to `budget` triangles; 0 when no merging at all is needed.
double lightLeafCube(const LodSkeleton& skeleton, double pixel, int64_t per_leaf, int64_t budget) {
    const auto fits = [&](double cube) {
        return mergedLeafCount(skeleton, cube) * per_leaf <= budget;
    };
    if (static_cast<int64_t>(skeleton.leaves.size()) * per_leaf <= budget)
        return 0;
    double small = kLeafCubePixels * pixel;
    if (fits(small))
        return small;
    // Twice the tree's size holds all of its leaves in one cube or a few.
    double large = 2 * skeleton.size();
    for (int i = 0; i < kCubeSearchSteps; ++i) {
        const double cube = std::sqrt(small * large);
        (fits(cube) ? large : small) = cube;
    }
    return large;
}

// The merged leaves, and with `wind` each corner's: the twig and place of
// the leaf it stands for, its own base as the pivot and flutter.
void buildLeaves(const LodSkeleton& skeleton, double pixel, const TreeWind* wind,
                 std::span<const LeafAnchor> anchors, LightLevel& out) {
    const TLeafShape shape = lighterLeafShape(skeleton);
    const int64_t per_leaf = leafTriangles(shape);
    if (per_leaf == 0 || skeleton.leaves.empty())
        return;
    const double cube = lightLeafCube(skeleton, pixel, per_leaf, kLightLeafTriangles);
    // With wind, each merged leaf takes the place on its twig of the leaf
    // of the full model it is turned as.
    std::vector<uint32_t> stands_for;
    const std::vector<LodLeaf> merged = mergeLeaves(skeleton, cube, wind ? &stands_for : nullptr);
    const auto uv = outlineTexCoords(shape);
    const std::vector<OutlineTriangle> triangles = outlineTriangles(shape);
    const std::size_t points = static_cast<std::size_t>(shape.LastPoint) + 1;
    std::optional<BranchChain> chain;
    if (wind) {
        assert(anchors.size() == skeleton.leaves.size());
        chain.emplace(*wind);
    }
    std::array<TPoint3D, kLeafSlots> corners{};
    out.leaves.vertices.reserve(merged.size() * points);
    out.leaves.indices.reserve(merged.size() * 3 * static_cast<std::size_t>(per_leaf));
    for (std::size_t m = 0; m < merged.size(); ++m) {
        const LodLeaf& leaf = merged[m];
        for (std::size_t j = 0; j < points; ++j)
            corners[j] = leaf.at(static_cast<double>(shape.X[j]), static_cast<double>(shape.Y[j]));
        const std::span<const TPoint3D> outline(corners.data(), points);
        const std::array<float, 3> normal = toFloats(LeafNormal(outline));
        const auto first = static_cast<uint32_t>(out.leaves.vertices.size());
        for (std::size_t j = 0; j < points; ++j) {
            MeshVertex v;
            v.position = toFloats(corners[j]);
            v.normal = normal;
            v.uv = {static_cast<float>(uv[j][0]), static_cast<float>(uv[j][1])};
            out.leaves.vertices.push_back(v);
        }
        for (const OutlineTriangle& t : triangles)
            for (const int corner : t)
                out.leaves.indices.push_back(first + static_cast<uint32_t>(corner));
        ++out.leaves.polygons;
        if (!chain)
            continue;
        LeafAnchor anchor = anchors[stands_for[m]];
        anchor.stalk = leaf.origin;  // the outline's base
        const LeafWind w = leafWind(*wind, chain->branch(anchor.first_segment), anchor, outline);
        for (std::size_t j = 0; j < points; ++j)
            out.leaf_wind.push_back(windAttributesOf(w.corner(j)));
    }
}

}  // namespace

LightLevel buildLightLevel(const SegmentList& segments, const LodSkeleton& skeleton,
                           const TreeWind* wind, std::span<const LeafAnchor> anchors) {
    LightLevel level;
    const double size = skeleton.size();
    if (!(size > 0))
        return level;
    const double pixel = size / kStartPixels;
    std::vector<BranchPlan> plans;
    planLightWood(segments, skeleton, pixel, kLightWoodTriangles, plans);
    buildWood(segments, skeleton, plans, wind, level);
    buildLeaves(skeleton, pixel, wind, anchors, level);
    return level;
}

}  // namespace vimble::ui
