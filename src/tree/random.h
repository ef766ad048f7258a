#pragma once
// The one uniform random generator of the program. Growth and export draw
// from it in a fixed order, so one seed grows one tree (and plants one model)
// on every platform. The draw is written out by hand because the standard
// distributions differ between library implementations.
//
// A source can also be scripted: it hands out given numbers in order. Tests
// use that to pin what each draw does, since a change to a formula or to the
// order of the draws then moves a result they can work out by hand.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace vimble {

class Random {
  public:
    explicit Random(uint64_t seed) : engine_(seed) {}

    // Seeded from the clock, for the interactive program.
    static Random fromClock();

    // Gives `values` (each in [0, 1)) in this order. The draw after the last
    // throws std::logic_error: a test that scripted too few numbers must not
    // go on with numbers it did not choose. It is not a vimble::Error, so no
    // command mistakes it for a failure of the user's input.
    static Random scripted(std::vector<double> values);

    // Uniform in [0, 1): the top 53 bits of one engine output times 2^-53.
    double next() {
        if (script_) [[unlikely]]
            return nextScripted();
        return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    }

    // The same as `n` calls of next() whose numbers are not wanted, at a
    // fraction of their cost for a seeded source.
    void discard(uint64_t n) {
        if (script_) [[unlikely]] {
            for (; n > 0; --n)
                nextScripted();
            return;
        }
        engine_.discard(n);
    }

    // Scripted numbers not drawn yet; 0 for a seeded source.
    std::size_t remaining() const;

  private:
    struct Script {
        std::vector<double> values;
        std::size_t taken = 0;
    };

    Random(uint64_t seed, Script script) : engine_(seed), script_(std::move(script)) {}
    double nextScripted();

    std::mt19937_64 engine_;
    std::optional<Script> script_;
};

}  // namespace vimble
