#pragma once
// The seed of a grown tree. Growth and export draw from one generator in a
// fixed order, so a description and a seed make one tree and one model: the
// window grows each tree from a seed of its own, shows it, and grows again
// from a seed the user fixes, exactly as `vimble plant --seed N` does.
// Standard C++ only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "grow/segment.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble::ui {

// A fresh seed, 0..4294967295 (short enough to read out and type), drawn
// from the program's clock-seeded generator.
uint64_t freshSeed(Random& source);

// A seed as the user types it: decimal digits that fit 64 bits, blanks
// around them allowed. Nothing for anything else.
std::optional<uint64_t> parseSeedText(std::string_view text);

// "'x' is not a valid seed, a number 0..18446744073709551615".
std::string invalidSeedText(std::string_view text);

// Grows `levels` into `segments` from Random(seed), as the command line
// does, and returns the generator as growth left it: Plant draws the ring
// noise and the leaves on from there. Throws what GrowTree throws.
Random growFromSeed(const LevelList& levels, SegmentList& segments, uint64_t seed);

}  // namespace vimble::ui
