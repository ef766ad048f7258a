/*
 * Measures a branch in one pass over its consecutive segments, adding their start-to-end
 * distances.
 */
#include "export/mesh/branch_walk.h"

namespace vimble {

double BranchLength(const SegmentList& segments, std::size_t first_segment) {
    // Not checked here: first_segment must open its branch, since a start midway sums only the
    // rest.
    assert(first_segment >= kFirstMeshedSegment && first_segment < segments.size());
    const int16_t branch = segments[first_segment].BranchNumber;
    double sum = 0;
    for (std::size_t i = first_segment; i < segments.size() && segments[i].BranchNumber == branch;
         ++i)
        sum += segmentLength(segments[i]);
    return sum == 0 ? 1e-6 : sum;
}

}  // namespace vimble
