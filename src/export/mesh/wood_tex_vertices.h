#pragma once
// Texture coordinates of the wood: U runs once around each ring, V along the
// branch from 0 at its first ring.

#include "export/mesh/mesh_sink.h"
#include "grow/segment.h"
#include "tree/level_list.h"

namespace vimble {

// Emits one (U, V) per wood vertex, in the order of WriteWoodVertices.
void WriteWoodTexVertices(const SegmentList& segments, const LevelList& levels,
                          TexVertexSink& sink);

}  // namespace vimble
