#pragma once
// The seed a command grows a tree with. Growth and export draw from one
// generator in order, so a seed fixes the whole tree; a description in the
// JSON form may carry the seed it was judged with.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tree/random.h"

namespace vimble::cli {

inline constexpr const char* kSeedRange = "0..18446744073709551615";

// A seed as --seed takes it: plain decimal digits that fit 64 bits, no sign
// and no blanks.
std::optional<uint64_t> parseSeed(std::string_view text);

// Seeded with the option's seed when one was given, else with the
// description's own, else from the clock.
Random growthRandom(std::optional<uint64_t> option_seed, std::optional<uint64_t> description_seed);

}  // namespace vimble::cli
