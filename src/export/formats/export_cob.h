#pragma once
// The export driver: writes the grown tree as a COB model file. The wood is
// streamed pass by pass, each pass made in runs of whole branches on several
// threads; the leaves computed during the vertex pass wait in a spool file
// until the wood object is complete.

#include <atomic>
#include <string>

#include "export/mesh/plant_workers.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

// Writes `file_name` safely (temporary file beside it, renamed on success).
// Draws the ring noise and leaf placement from copies of `rnd`, which is
// left where one pass over the tree leaves it, and as it was after a
// failure. `workers` as for ExportModel. Throws Error on any failure,
// leaving an existing file of that name and the disk as they were; a tree
// that checkPlantable refuses is refused before the file is started. Once
// `cancel` is set (by any thread) it stops within a block or two and throws
// PlantCancelled (plant_cancel.h), leaving the disk as it was too.
void ExportCob(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, unsigned workers = kMachineWorkers,
               const std::atomic<bool>* cancel = nullptr);

}  // namespace vimble
