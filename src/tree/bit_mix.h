#pragma once
// A 64-bit mixer for seeds and hashes: SplitMix64's finalizer. Every input
// bit moves about half the output bits, so neighbouring inputs (the numbers
// of variants, of branches) give unrelated outputs.

#include <cstdint>

namespace vimble {

inline uint64_t splitMix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace vimble
