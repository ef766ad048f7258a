#pragma once
// The pictures a planted model carries, as PNG bytes: the bark (the
// program's own with its normal map, or the user's picture as given) and,
// when the tree has leaves, the leaf picture of its leaf shape (or the
// user's). Made once per plant, on a thread of their own beside the first
// walk of the tree.

#include <cstdint>
#include <future>
#include <vector>

#include "export/plant_options.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"

namespace vimble {

struct ModelPictures {
    std::vector<uint8_t> bark;
    std::vector<uint8_t> bark_normal;  // empty with the user's bark
    std::vector<uint8_t> leaf;         // empty for a tree without leaves
    // The leaf picture's alpha as a picture of its own, grey = alpha, for
    // formats whose readers take a leaf's cut-out from a separate map; made
    // only when asked for.
    std::vector<uint8_t> leaf_alpha;
};

// `leaf_shape` is the outline of every leaf, null for a tree without leaves.
ModelPictures makeModelPictures(const TLeafShape* leaf_shape, const PlantOptions& options,
                                bool with_leaf_alpha = false);

// The same, started on a thread of its own; its failure comes with get().
std::future<ModelPictures> startModelPictures(const TLeafShape* leaf_shape,
                                              const PlantOptions& options,
                                              bool with_leaf_alpha = false);

// The outline the leaves of a plant are meshed with: the tree's leaf shape,
// or its card (leafCardShape) for LeafForm::kCard. A table with that entry
// replaced is what the meshing then takes; a leaf type out of range is left
// for the meshing to refuse.
LeafShapes leafShapesFor(const LevelList& levels, const LeafShapes& shapes, LeafForm form);

// The tree's own leaf outline (entry LeafType of level 1), or null for a
// tree without leaves or one whose leaf type the meshing refuses.
const TLeafShape* treeLeafShape(const LevelList& levels, const LeafShapes& shapes);

}  // namespace vimble
