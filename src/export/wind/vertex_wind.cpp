/*
 * Turns a branch's reaches into vertex wind: a ring reads the reach at its segment's end, while a
 * leaf takes a point between its segment's two reaches and adds flutter from its own outline.
 */
#include "export/wind/vertex_wind.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "grow/geometry.h"

namespace vimble {

WindVertex ringWind(const TreeWind& wind, const WindBranch& branch, std::size_t segment) {
    assert(segment >= branch.first_segment && segment < branch.end_segment);
    WindVertex v;
    // Entry k of reach is where segment k starts, so the + 1 gives its end: with reaches 0, 2 and
    // 5 the second segment's ring sways as at 5.
    v.channels.sway = wind.swayAt(branch.reach[segment - branch.first_segment + 1]);
    v.channels.phase = branch.phase;
    v.channels.depth = branch.depth;
    v.pivot = branch.pivot;
    v.parent_pivot = branch.parent_pivot;
    return v;
}

LeafWind leafWind(const TreeWind& wind, const WindBranch& twig, const LeafAnchor& anchor,
                  std::span<const TPoint3D> corners) {
    assert(anchor.first_segment == twig.first_segment);
    assert(anchor.segment >= twig.first_segment && anchor.segment < twig.end_segment);
    assert(corners.size() <= kLeafSlots);
    const std::size_t k = anchor.segment - twig.first_segment;
    // The leaf's place was drawn as a share of its segment's length.
    const double segment_length = twig.reach[k + 1] - twig.reach[k];
    // Keeps the leaf on its segment: between reaches 2 and 5 an along of 4 is cut to 3.
    const double along = std::min(std::max(anchor.along, 0.0), segment_length);
    LeafWind leaf;
    leaf.stalk.channels.sway = wind.swayAt(twig.reach[k] + along);
    leaf.stalk.channels.phase = twig.phase;
    leaf.stalk.channels.depth = twig.depth;
    leaf.stalk.pivot = anchor.stalk;
    leaf.stalk.parent_pivot = twig.pivot;

    std::array<double, kLeafSlots> distance{};
    double farthest = 0;
    for (std::size_t j = 0; j < corners.size(); ++j) {
        distance[j] = Distance(corners[j], anchor.stalk);
        farthest = std::max(farthest, distance[j]);
    }
    // A leaf of no size (or of no number) has nothing to flutter.
    if (!(farthest > 0) || !std::isfinite(farthest))
        return leaf;
    // Corners 0, 3 and 6 from the base get 0, 0.5 and 1; slots past the last corner stay 0.
    for (std::size_t j = 0; j < corners.size(); ++j)
        leaf.flutter[j] = static_cast<float>(distance[j] / farthest);
    return leaf;
}

}  // namespace vimble
