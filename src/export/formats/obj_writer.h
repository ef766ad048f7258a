#pragma once
// The tree as a Wavefront OBJ file with its material file and pictures
// beside it (tree.obj, tree.mtl, tree_bark.png, tree_bark_normal.png,
// tree_leaf.png and tree_leaf_alpha.png): the objects "Wood" and "Leaf"
// with the materials "Bark" and "Leaf", normals, and the COB file's faces
// with 1-based indices. Positions are +Y up by default, (x, y, z) written
// (x, z, -y) with the trunk standing on y = 0, as most readers expect, or
// in the model's own axes (Z up). The wood's texture coordinates have a
// seam column on every ring and caps of their own (wood_texture.h); the
// leaves' place the outline on the leaf picture (leaf_texture_box.h). Reals
// are written with six decimals, as in COB. With levels of detail
// (PlantOptions::levels_of_detail, impostor) the objects are the levels,
// "Tree_LOD0" (the full model, its wood and leaves told apart by their
// materials) to "Tree_LOD<N>" (the impostor, material "Impostor").

#include <string>
#include <vector>

#include "export/mesh/plant_workers.h"
#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

// The material file's name for `obj_name`: the same name with the
// extension ".mtl" in place of the last one, and an underscore for every
// blank of the file's own name (not of its folder), as OBJ and MTL split
// their lines at blanks.
std::string MaterialFileFor(const std::string& obj_name);

// The pictures written beside `obj_name`, as they are named in its
// material file: the bark, its normal map, the leaf and the leaf's alpha
// (of which a model writes those it has), blanks made underscores as for
// the material file.
std::vector<std::string> PictureFilesFor(const std::string& obj_name);

// The impostor's pictures beside `obj_name`, written when the plant has one
// (PlantOptions::impostor): its atlas and the atlas's alpha, named alike.
std::vector<std::string> ImpostorPictureFilesFor(const std::string& obj_name);

// Writes `file_name` and its material file safely (temporary files beside
// them, renamed once both are complete). The tree is walked once with a
// copy of `rnd`, which is left as that walk leaves it; the leaf rows, made
// on the walk but written after the wood, wait in a scratch file of the
// system's temporary folder. `workers` as for ExportModel. Throws Error on
// any failure.
void ExportObj(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, const PlantOptions& options,
               unsigned workers = kMachineWorkers);

}  // namespace vimble
