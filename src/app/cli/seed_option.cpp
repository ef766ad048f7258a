#include "app/cli/seed_option.h"

#include <algorithm>
#include <charconv>

namespace vimble::cli {

std::optional<uint64_t> parseSeed(std::string_view text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, value);
    if (res.ec != std::errc() || res.ptr != end)
        return std::nullopt;
    return value;
}

Random growthRandom(std::optional<uint64_t> option_seed, std::optional<uint64_t> description_seed) {
    if (option_seed)
        return Random(*option_seed);
    if (description_seed)
        return Random(*description_seed);
    return Random::fromClock();
}

}  // namespace vimble::cli
