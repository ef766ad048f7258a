#pragma once
// The tree as an AutoCAD R12 ASCII drawing (.dxf): every face a 3DFACE
// entity, the wood on layer WOOD and the leaves on layer LEAF, in the
// model's own units and axes (Z up, as DXF's world). A 3DFACE has three or
// four corners, so the wood's caps and leaves of more than four points are
// split into triangles fanned from their first corner.

#include <string>

#include "export/mesh/plant_workers.h"
#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

// Writes `file_name` safely (temporary file beside it, renamed on success).
// The tree is walked once with a copy of `rnd`, which is left as the export
// leaves it. Of `options` only the leaves' form applies: a drawing has no
// pictures and keeps its Z up. `workers` as for ExportModel. Throws Error
// on any failure.
void ExportDxf(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, const PlantOptions& options,
               unsigned workers = kMachineWorkers);

}  // namespace vimble
