/*
 * Appends wind data to a mesh in step with its corners: one entry in `wind` per corner, and one
 * shared entry in `wind_sources` per tube or leaf, which the corners refer to by index. Wind and
 * vertices are matched by position alone, so calls must come in the order the tubes and leaves
 * were added to the same mesh.
 */
#include "export/lod/lod_wind.h"

#include <cassert>

#include "export/mesh/leaf_placement.h"
#include "export/wind/vertex_wind.h"

namespace vimble {

namespace {

uint32_t addSource(const WindVertex& w, LodMesh& out) {
    out.wind_sources.push_back({w.channels.phase, w.channels.depth, w.pivot, w.parent_pivot});
    return static_cast<uint32_t>(out.wind_sources.size() - 1);
}

}  // namespace

LodWind::LodWind(const TreeWind& wind, const LodSkeleton& skeleton)
    : wind_(wind), skeleton_(skeleton), chain_(wind) {}

void LodWind::tube(std::size_t branch, const BranchPlan& plan, LodMesh& out) {
    assert(branch < skeleton_.branches.size());
    assert(!plan.folded && plan.sides > 0 && !plan.rings.empty());
    const std::size_t first = skeleton_.branches[branch].first_segment;
    const WindBranch& b = chain_.branch(first);
    const auto sides = static_cast<std::size_t>(plan.sides);
    // The branch's phase, depth and pivots are the same on all its rings.
    const uint32_t source = addSource(ringWind(wind_, b, first + plan.rings.front()), out);
    // `offset` counts from the branch's first segment. Wood has no flutter, hence the 0.
    auto ring = [&](uint32_t offset, std::size_t corners) {
        const float sway = ringWind(wind_, b, first + offset).channels.sway;
        out.wind.insert(out.wind.end(), corners, LodWindVertex{sway, 0, source});
    };
    // With 3 kept rings of 5 sides this adds 3 * 6 = 18 entries; two caps add 5 each, making 28.
    for (const uint32_t offset : plan.rings)
        ring(offset, sides + 1);
    // Fewer than three sides enclose no area, so the plan's caps are ignored.
    if (sides < 3)
        return;
    if (plan.start_cap)
        ring(plan.rings.front(), sides);
    if (plan.end_cap)
        ring(plan.rings.back(), sides);
}

void LodWind::leaf(std::size_t leaf, const TPoint3D& base, std::span<const TPoint3D> corners,
                   LodMesh& out) {
    assert(skeleton_.places.size() == skeleton_.leaves.size() && leaf < skeleton_.places.size());
    const LodLeafPlace& place = skeleton_.places[leaf];
    LeafAnchor anchor;
    anchor.first_segment = place.first_segment;
    anchor.segment = place.segment;
    anchor.along = place.along;
    // A merged leaf is larger and elsewhere than the one it stands for: it
    // turns and flutters about its own base.
    anchor.stalk = base;
    const LeafWind w = leafWind(wind_, chain_.branch(anchor.first_segment), anchor, corners);
    const uint32_t source = addSource(w.stalk, out);
    // The whole leaf sways as its stalk does; only flutter differs between corners.
    for (std::size_t j = 0; j < corners.size(); ++j)
        out.wind.push_back({w.stalk.channels.sway, w.flutter[j], source});
}

}  // namespace vimble
