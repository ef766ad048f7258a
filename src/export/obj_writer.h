#pragma once
// The tree as a Wavefront OBJ file with its material file beside it
// (tree.obj and tree.mtl): the objects "Wood" and "Leaf" with the materials
// "Bark" and "Leaf", positions in the model's own axes (Z up), the texture
// coordinates of the COB file, normals, and the COB file's faces with
// 1-based indices. Reals are written with six decimals, as in COB.

#include <string>

#include "export/plant_workers.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

// The material file's name for `obj_name`: the same name with the
// extension ".mtl" in place of the last one.
std::string MaterialFileFor(const std::string& obj_name);

// Writes `file_name` and its material file safely (temporary files beside
// them, renamed once both are complete). The tree is walked once with a
// copy of `rnd`, which is left as that walk leaves it; the leaf rows, made
// on the walk but written after the wood, wait in a scratch file of the
// system's temporary folder. `workers` as for ExportModel. Throws Error on
// any failure.
void ExportObj(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, unsigned workers = kMachineWorkers);

}  // namespace vimble
