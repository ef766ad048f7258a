#include "export/wind/branch_chain.h"

#include <algorithm>
#include <cassert>

#include "export/mesh/branch_walk.h"
#include "grow/geometry.h"

namespace vimble {

bool BranchChain::hasParent(std::size_t first_segment) const {
    // The trunk hangs on the root stub. A list made by hand may name a
    // parent after its child, which growth never does; such a branch is
    // taken as standing on its own, so that the walk up always ends.
    const int32_t host = wind_.segments()[first_segment].Parent;
    return host >= static_cast<int32_t>(kFirstMeshedSegment) &&
           static_cast<std::size_t>(host) < first_segment;
}

const WindBranch& BranchChain::branch(std::size_t first_segment) {
    const SegmentList& segments = wind_.segments();
    assert(first_segment >= kFirstMeshedSegment && first_segment < segments.size());
    assert(startsBranch(segments, first_segment));
    // A walk asks for a branch's leaves and then its wood.
    if (depth_ > 0 && stack_[depth_ - 1].first_segment == first_segment)
        return stack_[depth_ - 1];
    if (!hasParent(first_segment)) {
        depth_ = 0;
    } else {
        const auto host = static_cast<std::size_t>(segments[first_segment].Parent);
        while (depth_ > 0 &&
               !(stack_[depth_ - 1].first_segment <= host && host < stack_[depth_ - 1].end_segment))
            --depth_;
        if (depth_ == 0)
            findChainTo(host);
    }
    push(first_segment);
    return stack_[depth_ - 1];
}

void BranchChain::findChainTo(std::size_t segment) {
    assert(depth_ == 0);
    const SegmentList& segments = wind_.segments();
    // The branch that holds `segment`, its parent and so on to the trunk.
    firsts_.clear();
    for (std::size_t at = segment;;) {
        while (!startsBranch(segments, at))
            --at;
        firsts_.push_back(at);
        if (!hasParent(at))
            break;
        at = static_cast<std::size_t>(segments[at].Parent);
    }
    for (auto it = firsts_.rbegin(); it != firsts_.rend(); ++it)
        push(*it);
}

void BranchChain::push(std::size_t first_segment) {
    const SegmentList& segments = wind_.segments();
    if (depth_ == stack_.size())
        stack_.emplace_back();
    WindBranch& b = stack_[depth_];
    const WindBranch* parent = depth_ > 0 ? &stack_[depth_ - 1] : nullptr;
    const TSegment& s = segments[first_segment];
    b.first_segment = first_segment;
    b.end_segment = branchEnd(segments, first_segment);
    b.depth = wind_.depthOf(s.Level);
    b.phase = wind_.phaseOf(first_segment);
    b.pivot = s.StartPoint;
    double start = 0;
    if (parent) {
        // Growth starts a branch on a point of its host segment; the way to
        // it runs along the parent to the host's start and then that far
        // along the host, never past the host's end.
        const auto host = static_cast<std::size_t>(s.Parent);
        assert(host >= parent->first_segment && host < parent->end_segment);
        const TSegment& h = segments[host];
        start = parent->reach[host - parent->first_segment] +
                std::min(Distance(h.StartPoint, b.pivot), segmentLength(h));
        b.parent_pivot = parent->pivot;
    } else {
        b.parent_pivot = b.pivot;
    }
    b.reach.clear();
    b.reach.push_back(start);
    for (std::size_t i = first_segment; i < b.end_segment; ++i)
        b.reach.push_back(b.reach.back() + segmentLength(segments[i]));
    ++depth_;
}

}  // namespace vimble
