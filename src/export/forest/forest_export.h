#pragma once
// A whole forest in one glb file: a few species, each grown as a few seeded
// variants that are planted once each, and many trees of every species
// placed on an area of the ground as instances of those variants
// (forest_layout.h, glb_compose.h). One seed fixes the file: the same seed
// and species give the same bytes, whatever the count of threads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/forest/glb_compose.h"
#include "export/mesh/plant_workers.h"
#include "export/plant_options.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"

namespace vimble::forest {

inline constexpr int kDefaultVariants = 3;
inline constexpr int kMaxVariants = 64;
// Every tree is a node or an instance of the file: this keeps the JSON of
// the plain nodes to some tens of megabytes.
inline constexpr int64_t kMaxForestTrees = 100000;
// The least spacing the crowns give when none is asked for.
inline constexpr double kMinCrownSpacing = 2;

struct ForestSpecies {
    std::string name;  // "oak": its variants are "oak_v1" ..., its trees "oak_1" ...
    LevelList levels;  // not empty
    LeafShapes shapes;
    int64_t count = 1;  // trees of it, at least 1
};

struct ForestOptions {
    double width = 0;  // the area's sides (metres), centred on the origin
    double depth = 0;
    int variants = kDefaultVariants;  // of each species, fewer where it has fewer trees
    // The least distance between two trunks; none: the widest crown's
    // reach from its trunk at the largest tree scale, at least
    // kMinCrownSpacing, so that no trunk stands under another tree's crown.
    std::optional<double> spacing;
    ForestInstancing instancing = ForestInstancing::kGpu;
    PlantOptions plant;  // how every variant is planted
    uint64_t seed = 0;
};

// What the forest became, for the user.
struct ForestMade {
    double spacing = 0;
    int64_t trees = 0;
    int variants = 0;  // planted, over all species
};

// Writes the forest into `file_name` safely: on failure the disk is as it
// was, and the variants' files in the system's temporary folder are gone.
// Throws Error naming the species for a tree that cannot be grown or
// planted, and saying how many trees fit when the area has too little room.
ForestMade ExportForest(const std::string& file_name, const std::vector<ForestSpecies>& species,
                        const ForestOptions& options, unsigned workers = kMachineWorkers);

// The seed of variant `variant` of species `species` of the forest `seed`,
// and that of the layout: every one drawn apart from the others.
uint64_t variantSeed(uint64_t seed, std::size_t species, int variant);
uint64_t layoutSeed(uint64_t seed);

}  // namespace vimble::forest
