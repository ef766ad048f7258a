#pragma once
// The wind of the vertices a mesh walk makes: a ring's corners from their
// branch, a leaf's from the twig it hangs on and its own outline. Both are a
// few additions and one division per ring or leaf, cheap beside meshing.

#include <cstddef>
#include <span>

#include "export/mesh/leaf_placement.h"
#include "export/wind/branch_chain.h"
#include "export/wind/tree_wind.h"
#include "export/wind/wind_channels.h"
#include "grow/segment.h"

namespace vimble {

// The wind of every corner of the ring at the end of `segment`, one of
// `branch`'s segments (the caps' copies of the ring's corners share it):
// its sway at the ring's centre, the branch's phase and depth, no flutter.
WindVertex ringWind(const TreeWind& wind, const WindBranch& branch, std::size_t segment);

// The wind of the leaf with corners `corners` hung on `twig` as `anchor`
// says (anchor.first_segment is twig.first_segment): the twig's sway where
// the leaf grows on it, the twig's phase and depth, pivots at the leaf's
// base and the twig's pivot, and each corner's flutter.
LeafWind leafWind(const TreeWind& wind, const WindBranch& twig, const LeafAnchor& anchor,
                  std::span<const TPoint3D> corners);

}  // namespace vimble
