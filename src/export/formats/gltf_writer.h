#pragma once
// The tree as a glTF 2.0 binary file (.glb): one scene "Scene" whose node
// "Tree" holds the nodes "Wood" and "Leaf", each with one triangle mesh of
// positions, normals and texture coordinates, and a material each: the bark
// picture with its normal map on the wood, the leaf picture on the leaves,
// cut by its alpha (alphaMode MASK) and two-sided. The pictures are PNG
// files inside the binary chunk, after the meshes.
//
// With levels of detail (PlantOptions::levels_of_detail, impostor) "Tree"
// holds "Tree_LOD0", the full model's "Wood" and "Leaf" as above, whose
// MSFT_lod names the lighter levels' nodes "Tree_LOD1" ... (in no scene),
// each with a "Wood" and "Leaf" of its own sharing the full model's
// materials, and the impostor's "Tree_LOD<N>" last; their meshes follow
// the full model's in the binary chunk (docs/formats.md, Levels of detail).
//
// glTF is +Y up and in metres; the model is Z up, so every point and normal
// (x, y, z) is written as (x, z, -y), a turn about X that keeps the winding,
// and one model unit is taken as one metre. The tree is then lifted so that
// the lowest corner of the trunk's first ring is at y = 0: it stands on the
// ground. Texture V runs down in glTF, so V is written as 1 - V.

#include <string>

#include "export/mesh/plant_workers.h"
#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

// Writes `file_name` safely (temporary file beside it, renamed on success).
// A file of one level gets its meshes as the tree is walked once and its
// JSON last, into room kept at its start with the numbers only the data
// tells (counts, offsets, bounds) at fixed widths, padded with spaces. With
// levels of detail, or into a pipe or a device, which take their bytes in
// order, the header comes first: a first walk of the tree measures the
// bounds before a second makes the vertices. The leaves' vertices, made
// on the walk of the wood's but written after the wood's triangles, wait in
// a scratch file of the system's temporary folder. Every walk starts from a
// copy of `rnd`, which is left as one walk leaves it. `workers` as for
// ExportModel. The lighter levels of detail are made in memory before the
// header. Throws Error on any failure, and for a model beyond the 4 GiB
// that a glb file's 32-bit length can hold.
void ExportGlb(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, const PlantOptions& options,
               unsigned workers = kMachineWorkers);

}  // namespace vimble
