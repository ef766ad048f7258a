/*
 * Adds up the wood's vertices and faces segment by segment; the side count is read where a branch
 * starts and carried through its later segments, with every sum going through checkedAdd.
 */
#include "export/mesh/wood_counts.h"

#include "export/mesh/branch_walk.h"
#include "tree/numeric.h"

namespace vimble {

int32_t CountWoodVertices(const SegmentList& segments, const LevelList& levels) {
    int32_t count = 0;
    int s = 0;
    for (std::size_t i = kFirstMeshedSegment; i < segments.size(); ++i) {
        if (startsBranch(segments, i))
            s = sideCount(branchLevel(levels, segments[i]));
        count = checkedAdd(count, s);
    }
    return count;
}

int32_t CountWoodFaces(const SegmentList& segments, const LevelList& levels) {
    int32_t count = 0;
    int s = 0;
    for (std::size_t i = kFirstMeshedSegment; i < segments.size(); ++i) {
        if (startsBranch(segments, i)) {
            s = sideCount(branchLevel(levels, segments[i]));
            // The two caps, less the sides that the last ring does not have.
            count = checkedAdd(count, 2 - s);
        }
        // Three rings of five sides give 2 - 5 + 3 * 5 = 12: two caps and ten sides.
        count = checkedAdd(count, s);
    }
    return count;
}

}  // namespace vimble
