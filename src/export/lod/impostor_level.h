#pragma once
// The billboard level a plant with --impostor adds after its last level of
// detail: the impostor of export/impostor/ (crossed quads that show
// pictures of the tree, rendered by the program from the tree's meshes),
// as the writers take it.
//
// The pictures are rendered from level 1 of detail, not from the full
// model: level 1 is made to look as the full model does at 500 pixels,
// more than an atlas cell holds, for at most half of its triangles.

#include <cstdint>
#include <vector>

#include "export/impostor/tree_impostor.h"
#include "export/lod/level_of_detail.h"
#include "export/lod/lod_mesh.h"
#include "export/mesh/plant_workers.h"
#include "export/pictures/model_pictures.h"
#include "grow/segment.h"

namespace vimble {

struct ImpostorLevel {
    LodMesh quads;               // in the model's axes, as the levels' meshes are
    std::vector<uint8_t> atlas;  // PNG, with alpha
    std::vector<uint8_t> alpha;  // PNG, grey = the atlas's alpha, for OBJ's map_d
    bool empty() const { return quads.empty(); }
};

// The impostor of the tree whose level 1 is `level_one`, its views showing
// `pictures`. `with_alpha` makes the grey alpha picture too. Empty for a
// tree without triangles.
ImpostorLevel makeImpostorLevel(const SegmentList& segments, const LevelOfDetail& level_one,
                                const ModelPictures& pictures, bool with_alpha,
                                unsigned workers = kMachineWorkers);

}  // namespace vimble
