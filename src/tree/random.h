#pragma once
// The one uniform random generator of the program. Growth and export draw
// from it in a fixed order, so one seed grows one tree (and plants one model)
// on every platform. The draw is written out by hand because the standard
// distributions differ between library implementations.

#include <cstdint>
#include <random>

namespace vimble {

class Random {
  public:
    explicit Random(uint64_t seed) : engine_(seed) {}

    // Seeded from the clock, for the interactive program.
    static Random fromClock();

    // Uniform in [0, 1): the top 53 bits of one engine output times 2^-53.
    double next() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

  private:
    std::mt19937_64 engine_;
};

}  // namespace vimble
