#pragma once
// roundToReal48 (numeric.h) for the leaf counters, which round once for
// every segment of every leafy branch: the library's way splits the value
// with frexp, ldexp and round on the x87 unit, several calls of libm each.
// Here the 64-bit significand of the extended value is rounded to the 40
// bits of a 6-byte real as an integer, half away from zero, which gives the
// very same value. Zeros, subnormals and values near either end of the
// 6-byte real's range take the library's way, and so do NaNs and infinities
// (which it refuses).

#include <cstdint>
#include <cstring>
#include <limits>

#include "tree/numeric.h"

namespace vimble {

inline long double roundedToReal48(long double x) {
    static_assert(std::numeric_limits<long double>::digits == 64,
                  "the x87 extended format: an explicit 64-bit significand");
    uint64_t significand = 0;
    uint16_t sign_exponent = 0;
    std::memcpy(&significand, &x, sizeof significand);
    std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&x) + sizeof significand,
                sizeof sign_exponent);
    const int biased = sign_exponent & 0x7FFF;
    // |x| = 0.1f * 2^e2 with e2 = biased - 16382; the 6-byte real's
    // exponent byte is e2 + 128. Away from its ends (0: the value underflows,
    // 255: it may overflow once rounded up) the value stays in range.
    const int real48_exponent = biased - 16382 + 128;
    if ((significand >> 63) == 0 || real48_exponent < 2 || real48_exponent > 254)
        return roundToReal48(x);
    // The top 40 bits, and one more for the half: at most 2^40.
    uint64_t rounded = (significand >> 24) + ((significand >> 23) & 1);
    uint16_t out_exponent = sign_exponent;
    if (rounded == (uint64_t{1} << 40)) {
        rounded >>= 1;
        ++out_exponent;
    }
    const uint64_t out_significand = rounded << 24;
    long double out = 0;
    std::memcpy(&out, &out_significand, sizeof out_significand);
    std::memcpy(reinterpret_cast<char*>(&out) + sizeof out_significand, &out_exponent,
                sizeof out_exponent);
    return out;
}

}  // namespace vimble
