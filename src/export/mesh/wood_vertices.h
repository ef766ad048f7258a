#pragma once
// The wood vertex pass: one ring of corners around the end point of every
// segment, in list order. It is also where the leaves are made, because the
// first segment of each branch is at hand here while the leaves must follow
// the whole wood object in the file.

#include <cstddef>
#include <functional>

#include "export/mesh/mesh_sink.h"
#include "grow/segment.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

// Called before the first ring of every branch with the branch's first
// segment and its level.
using BranchStartHook = std::function<void(std::size_t first_segment, const TLevel& level)>;

// Emits the CountWoodVertices corners. The radius of every corner carries
// its own noise draw from `rnd`, taken after the hook's draws for that
// branch. An empty hook is not called.
void WriteWoodVertices(const SegmentList& segments, const LevelList& levels, Random& rnd,
                       VertexSink& sink, const BranchStartHook& OnBranchStart);

}  // namespace vimble
