#pragma once
// The wind facts of a whole tree, worked out once from its segments before
// it is meshed: how far its farthest tip lies from the trunk's foot along the
// wood, which every sway is a share of, how many levels it has, and the rule
// that gives each branch its phase.
//
// Nothing here draws from the tree's generator, so a model written with wind
// data has the very wood and leaves of one written without. The phase of a
// branch is a hash of its place in the list and of its first segment's
// points: the seed fixes those, so the same seed gives the same phases, and
// trees grown from other seeds get others.
//
// The data is read-only after construction; any number of walks (one per
// thread) read it at once through BranchChain.

#include <cstddef>
#include <cstdint>

#include "grow/segment.h"
#include "tree/level_list.h"

namespace vimble {

class TreeWind {
  public:
    // Walks the segments once; memory does not grow with the tree. `salt`
    // is mixed into every phase, for a caller that wants two trees of the
    // same shape to swing differently.
    TreeWind(const SegmentList& segments, const LevelList& levels, uint64_t salt = 0);

    const SegmentList& segments() const { return segments_; }
    int levelCount() const { return level_count_; }

    // The longest way from the trunk's foot to a branch's tip along the wood,
    // in model units; 0 for a tree without length.
    double longestReach() const { return longest_reach_; }

    // A way along the wood from the foot as a share of the longest, in [0, 1].
    float swayAt(double reach) const;
    // The phase of the branch whose first segment is `first_segment`, in [0, 1).
    float phaseOf(std::size_t first_segment) const;
    // The share of the deepest level that the 0-based `level` is, in [0, 1].
    float depthOf(int level) const;

  private:
    const SegmentList& segments_;
    int level_count_ = 0;
    uint64_t salt_ = 0;
    double longest_reach_ = 0;
};

}  // namespace vimble
