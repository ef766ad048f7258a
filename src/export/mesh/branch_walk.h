#pragma once
// How the meshing reads the segment list: the root stub is skipped, a branch
// is a run of consecutive segments with one BranchNumber, and its level (taken
// from its first segment, the last level standing in for missing ones) serves
// every segment of the branch.

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "grow/geometry.h"
#include "grow/segment.h"
#include "tree/level_list.h"

namespace vimble {

// Index 0 is the root stub: it only gives the trunk a direction.
inline constexpr std::size_t kFirstMeshedSegment = 1;

inline bool startsBranch(const SegmentList& segments, std::size_t i) {
    assert(i >= kFirstMeshedSegment && i < segments.size());
    return i == kFirstMeshedSegment || segments[i].BranchNumber != segments[i - 1].BranchNumber;
}

inline bool endsBranch(const SegmentList& segments, std::size_t i) {
    assert(i >= kFirstMeshedSegment && i < segments.size());
    return i + 1 == segments.size() || segments[i + 1].BranchNumber != segments[i].BranchNumber;
}

// One past the last segment of the branch that starts at `first_segment`.
inline std::size_t branchEnd(const SegmentList& segments, std::size_t first_segment) {
    assert(startsBranch(segments, first_segment));
    std::size_t end = first_segment + 1;
    while (end < segments.size() && !startsBranch(segments, end))
        ++end;
    return end;
}

inline const TLevel& branchLevel(const LevelList& levels, const TSegment& first) {
    assert(!levels.empty() && "segments to mesh need their levels");
    return *levels.LevelAt(first.Level);
}

// The number of sides of a branch's tube. A negative cut count gives no
// corners like 0 does; it is counted as 0 too, so that every announced count
// matches the rows written.
inline int sideCount(const TLevel& level) {
    return std::max<int>(level.DiameterCuts, 0);
}

inline double segmentLength(const TSegment& s) {
    return Distance(s.StartPoint, s.EndPoint);
}

// The summed length of the branch that starts at `first_segment`; 1E-6 when
// that is exactly 0, so that texture coordinates stay defined.
double BranchLength(const SegmentList& segments, std::size_t first_segment);

}  // namespace vimble
