#pragma once
// Growth: turns the level list into the segment list. The same levels and
// the same generator state give the same segments.

#include "grow/segment.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

// Rebuilds `segments` from `levels` (which must not be empty): the root stub,
// then the trunk and every branch in pre-order, and marks the list complete.
// On an error it throws Error naming the level and the cause; the segments
// completed so far stay in the list, consistent, and it is not complete.
void GrowTree(const LevelList& levels, SegmentList& segments, Random& rnd);

}  // namespace vimble
