#pragma once
// What a tree must be before any model of it is written: grown to the end,
// from levels that still exist, with tubes that have sides. A model that
// breaks one of these would be empty, partial or unreadable, and writing it
// would report a failure as a success.

#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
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

// What the formats of polygons (OBJ, glTF and DXF) need beyond that: every
// face they hold has three corners or more. COB keeps the form its file has
// always had and takes both of these. Throws Error, before anything is
// written:
// - "level N: DiameterCuts 1 makes the branches lines ..." for a level whose
//   branches are in the tree with one side;
// - "level 1: leaf type T has 2 points ..." when the tree has leaves and
//   their outline (as `leaves` meshes it) has fewer than three points.
// A tube of two sides is a flat strip, drawn: only its caps of two corners
// cover nothing, and the writers leave those out.
void checkPolygonsDrawable(const SegmentList& segments, const LevelList& levels,
                           const LeafShapes& shapes, LeafForm leaves);

}  // namespace vimble
