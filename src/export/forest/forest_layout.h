#pragma once
// The trees of a forest: which species and which of its variants stands
// where, turned how far about the up axis and scaled how much. The trunks
// keep the spacing (poisson_disc.h); species and variants are dealt out at
// random over the places, each variant of a species as often as the next.

#include <cstdint>
#include <string>
#include <vector>

#include "tree/random.h"

namespace vimble::forest {

// A tree's size against its variant's: a little larger or smaller, so that
// the copies of one variant do not show as copies.
inline constexpr double kMinTreeScale = 0.9;
inline constexpr double kMaxTreeScale = 1.1;

struct ForestTree {
    int species = 0;
    int variant = 0;
    // The trunk's foot on the ground (glTF's x and z, metres).
    double x = 0;
    double z = 0;
    double turn = 0;   // radians about +Y, 0..2 pi
    double scale = 1;  // kMinTreeScale..kMaxTreeScale, the same on every axis
};

struct ForestPlan {
    std::vector<int64_t> counts;  // trees of each species, at least 1 each
    std::vector<int> variants;    // variants of each species, 1..its count
    double width = 0;             // the area's sides (metres), centred on the origin
    double depth = 0;
    double spacing = 0;  // the least distance between two trunks
};

// The trees, by species, then by variant, then in the order drawn. Throws
// Error saying how many trees the area had room for when that is fewer
// than the counts ask for.
std::vector<ForestTree> layOutForest(const ForestPlan& plan, Random& rnd);

// "12.5": metres as messages give them, to the centimetre.
std::string metresText(double metres);

}  // namespace vimble::forest
