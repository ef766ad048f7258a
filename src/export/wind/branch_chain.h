#pragma once
// A branch's wind and that of the branches that carry it, worked out as a
// walk of the tree reaches them. A branch's sway starts where it leaves its
// parent, so the chain down from the trunk must be known; the walk keeps it
// as a stack, which in the list's order of branches (every branch after its
// parent) changes by a branch or so at a time. A walk that starts anywhere,
// as a run of branches meshed on its own thread does, first finds the chain
// of its first branch. The stack holds one branch per level: memory does not
// grow with the tree.

#include <cstddef>
#include <vector>

#include "export/wind/tree_wind.h"
#include "grow/segment.h"

namespace vimble {

struct WindBranch {
    std::size_t first_segment = 0;
    std::size_t end_segment = 0;  // one past its last
    float depth = 0;              // TreeWind::depthOf(its level)
    float phase = 0;              // TreeWind::phaseOf(first_segment)
    // Where it is attached: the start of its first segment, which is the
    // trunk's foot for the trunk and a point of its parent's axis for a
    // branch. The parent's for a branch, its own for the trunk.
    TPoint3D pivot;
    TPoint3D parent_pivot;
    // The way along the wood from the trunk's foot to the start of each of
    // its segments, and last to its tip: one more than it has segments.
    std::vector<double> reach;
};

class BranchChain {
  public:
    explicit BranchChain(const TreeWind& wind) : wind_(wind) {}

    // The branch whose first segment is `first_segment` (a branch's first
    // segment of the tree's list). The reference holds until the next call.
    const WindBranch& branch(std::size_t first_segment);

  private:
    bool hasParent(std::size_t first_segment) const;
    void findChainTo(std::size_t segment);
    void push(std::size_t first_segment);

    const TreeWind& wind_;
    std::vector<WindBranch> stack_;  // trunk first; entries past depth_ kept for their storage
    std::size_t depth_ = 0;
    std::vector<std::size_t> firsts_;  // scratch of findChainTo
};

}  // namespace vimble
