#pragma once
// The faces of the wood: every branch is a closed tube, capped on its first
// and its last ring, with four-cornered sides between consecutive rings.

#include "export/mesh_sink.h"
#include "grow/segment.h"
#include "tree/level_list.h"

namespace vimble {

// Emits the CountWoodFaces faces. Indices count the wood vertices from 0
// across the whole mesh; overflow of 32 bits throws "Integer overflow".
void WriteWoodFaces(const SegmentList& segments, const LevelList& levels, FaceSink& sink);

}  // namespace vimble
