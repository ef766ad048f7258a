/*
 * Reads a seed and starts the generator from it; presence decides, not value, so a given seed of 0
 * still counts.
 */
#include "app/cli/seed_option.h"

#include "app/cli/command_line.h"

namespace vimble::cli {

std::optional<uint64_t> parseSeed(std::string_view text) {
    return parseDigits(text);
}

Random growthRandom(std::optional<uint64_t> option_seed, std::optional<uint64_t> description_seed) {
    if (option_seed)
        return Random(*option_seed);
    if (description_seed)
        return Random(*description_seed);
    return Random::fromClock();
}

}  // namespace vimble::cli
