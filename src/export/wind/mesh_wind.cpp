/*
 * Answers a mesh walk's wind requests through one chain of branches, which leaves and rings share.
 */
#include "export/wind/mesh_wind.h"

#include <cassert>

namespace vimble {

LeafWind MeshWind::leaf(std::span<const TPoint3D> corners) {
    assert(anchored_ && "the walk must ask for kLeafAnchors");
    // Spends the anchor, so in a build with asserts a leaf without its own stops here.
    anchored_ = false;
    return leafWind(wind_, chain_.branch(anchor_.first_segment), anchor_, corners);
}

void MeshWind::rings(const WoodBranch& branch, std::vector<WindVertex>& out) {
    out.clear();
    const WindBranch& b = chain_.branch(branch.first_segment);
    for (std::size_t i = b.first_segment; i < b.end_segment; ++i)
        out.push_back(ringWind(wind_, b, i));
}

}  // namespace vimble
