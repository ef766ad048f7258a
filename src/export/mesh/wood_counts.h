#pragma once
// The counts the model file announces ahead of the wood lists. Each is its
// own walk of the segment list, so nothing is buffered while the lists are
// written after them.

#include <cstdint>

#include "grow/segment.h"
#include "tree/level_list.h"

namespace vimble {

// Nv: one corner per side of every segment's ring. Throws "Integer overflow"
// beyond 32 bits.
int32_t CountWoodVertices(const SegmentList& segments, const LevelList& levels);

// Nf: per branch of n segments and s sides, two caps and (n - 1) * s sides.
int32_t CountWoodFaces(const SegmentList& segments, const LevelList& levels);

}  // namespace vimble
