#pragma once
// The faces of the wood: every branch is a closed tube, capped on its first
// and its last ring, with four-cornered sides between consecutive rings.

#include <cstdint>

#include "export/mesh/mesh_sink.h"
#include "grow/segment.h"
#include "tree/level_list.h"

namespace vimble {

// Emits the CountWoodFaces faces. Indices count the wood vertices from
// `first_corner` (0 for a whole tree; the index of a part's first corner in
// the whole mesh for a part of it); overflow of 32 bits throws "Integer
// overflow".
void WriteWoodFaces(const SegmentList& segments, const LevelList& levels, FaceSink& sink,
                    int32_t first_corner = 0);

// The faces of a branch follow from its side count and its number of rings
// alone, so a writer that knows its branches can do without the face list.
// A branch's corners are counted from its first ring's first corner, ring
// after ring. The start cap runs backwards around the first ring, so that it
// faces away from the tube; the end cap runs forwards around the last.
constexpr int64_t startCapCorner(int sides, int c) {
    return sides - 1 - c;
}
constexpr int64_t endCapCorner(int64_t rings, int sides, int c) {
    return (rings - 1) * sides + c;
}

}  // namespace vimble
