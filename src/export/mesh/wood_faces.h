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

}  // namespace vimble
