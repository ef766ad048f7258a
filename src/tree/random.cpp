/*
 * Builds random sources from the clock or from a given list of numbers, and serves the draws of
 * the latter, where one counter records how many are taken.
 */
#include "tree/random.h"

#include <cassert>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

namespace vimble {

Random Random::fromClock() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return Random(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

Random Random::scripted(std::vector<double> values) {
    for ([[maybe_unused]] double v : values)
        assert(v >= 0 && v < 1);
    // The seed 0 has no effect, as next() and discard() test script_ before using the engine.
    return Random(0, Script{std::move(values), 0});
}

std::size_t Random::remaining() const {
    return script_ ? script_->values.size() - script_->taken : 0;
}

double Random::nextScripted() {
    Script& script = *script_;
    // Tested before the counter moves, so each further draw throws too.
    if (script.taken == script.values.size())
        throw std::logic_error("scripted random source ran out after " +
                               std::to_string(script.taken) + " draws");
    return script.values[script.taken++];
}

}  // namespace vimble
