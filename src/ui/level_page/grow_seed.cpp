/*
 * Turns typed text or a random draw into a 64-bit seed, and a seed into a grown tree plus the
 * generator state that follows it.
 */
#include "ui/level_page/grow_seed.h"

#include <charconv>

#include "grow/growth.h"

namespace vimble::ui {

uint64_t freshSeed(Random& source) {
    // A draw of 0.5 gives 2147483648; the cast drops the fraction.
    return static_cast<uint64_t>(source.next() * 4294967296.0);
}

std::optional<uint64_t> parseSeedText(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars takes no sign or blank, so a number of digits is all it reads.
    uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seed);
    // "12x" parses as 12 but stops before the end, and 18446744073709551616 sets an out-of-range
    // error, so both give nothing.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return seed;
}

std::string invalidSeedText(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid seed, a number 0..18446744073709551615";
}

Random growFromSeed(const LevelList& levels, SegmentList& segments, uint64_t seed) {
    Random rnd(seed);
    // If this throws, no generator is returned, and the caller's planted_from stays reset.
    GrowTree(levels, segments, rnd);
    return rnd;
}

}  // namespace vimble::ui
