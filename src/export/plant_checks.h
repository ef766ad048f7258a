#pragma once
// What a tree must be before any model of it is written: grown to the end,
// from levels that still exist, with tubes that have sides. A model that
// breaks one of these would be empty, partial or unreadable, and writing it
// would report a failure as a success.

#include "grow/segment.h"
#include "tree/level_list.h"

namespace vimble {

inline constexpr const char* kNoTreeGrown =
    "No tree grown. Try with grow button on properties page.";

// Throws Error, before anything is written:
// - "No properties set." when the levels were deleted after the tree grew;
// - kNoTreeGrown when nothing grew beyond the root stub, or the growth
//   stopped with an error (the list is not complete);
// - "level N: DiameterCuts 0 gives the branches no sides ..." for a level
//   whose branches are in the tree with a side count below 1.
void checkPlantable(const SegmentList& segments, const LevelList& levels);

}  // namespace vimble
