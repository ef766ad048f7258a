#include "export/mesh/wood_faces.h"

#include <array>
#include <limits>

#include "export/mesh/branch_walk.h"
#include "tree/numeric.h"

namespace vimble {

void WriteWoodFaces(const SegmentList& segments, const LevelList& levels, FaceSink& sink,
                    int32_t first_corner) {
    // A side count comes from an 8-bit field, so a cap never has more corners.
    std::array<int32_t, std::numeric_limits<int8_t>::max()> cap{};
    int s = 0;
    int32_t base = first_corner;  // index of corner 0 of the current ring
    for (std::size_t i = kFirstMeshedSegment; i < segments.size(); ++i) {
        const bool first = startsBranch(segments, i);
        if (first)
            s = sideCount(branchLevel(levels, segments[i]));
        const int32_t next_base = checkedAdd(base, s);
        const auto corners = std::span<int32_t>(cap).first(static_cast<std::size_t>(s));
        if (first) {
            // The start cap runs backwards so that it faces away from the tube.
            for (int c = 0; c < s; ++c)
                corners[static_cast<std::size_t>(c)] = next_base - 1 - c;
            sink.capFace(corners);
        }
        if (endsBranch(segments, i)) {
            for (int c = 0; c < s; ++c)
                corners[static_cast<std::size_t>(c)] = base + c;
            sink.capFace(corners);
        } else {
            checkedAdd(next_base, s);  // the next ring's indices must fit too
            for (int c = 0; c < s; ++c) {
                const int k = (c + 1) % s;
                sink.sideFace(base + c, base + k, next_base + k, next_base + c);
            }
        }
        base = next_base;
    }
}

}  // namespace vimble
