// The leaf counters' rounding into a 6-byte real gives what roundToReal48
// gives, bit for bit, also at the halves, where rounding carries into the
// exponent, and at the ends of the range.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "tree/numeric.h"
#include "tree/real48_rounding.h"

namespace vimble {
namespace {

// The ten bytes that hold an extended value.
bool sameBits(long double a, long double b) {
    return std::memcmp(&a, &b, 10) == 0;
}

long double extended(uint64_t significand, int e2, bool negative) {
    // significand * 2^(e2 - 64), the significand's top bit set
    const long double v = std::ldexp(static_cast<long double>(significand), e2 - 64);
    return negative ? -v : v;
}

TEST(Real48Rounding, MatchesTheLibraryRounding) {
    std::mt19937_64 bits(7);
    const uint64_t top = uint64_t{1} << 63;
    // Low parts that decide the rounding: below, at and above the half, and
    // the carry of an all-ones significand into the next power of two.
    const uint64_t lows[] = {0, 1, 0x7FFFFF, 0x800000, 0x800001, 0xFFFFFF};
    const int exponents[] = {-130, -127, -126, -125, -60, -1, 0, 1, 2, 30, 125, 126, 127};
    for (const int e2 : exponents)
        for (const bool negative : {false, true}) {
            for (const uint64_t low : lows) {
                const uint64_t high = (bits() | top) & ~uint64_t{0xFFFFFF};
                for (const uint64_t s : {high | low, ~uint64_t{0xFFFFFF} | low, top | low}) {
                    const long double x = extended(s, e2, negative);
                    if (!fitsReal48(x))
                        continue;
                    EXPECT_TRUE(sameBits(roundedToReal48(x), roundToReal48(x)))
                        << std::hexfloat << x;
                }
            }
            for (int k = 0; k < 2000; ++k) {
                const long double x = extended(bits() | top, e2, negative);
                if (fitsReal48(x)) {
                    ASSERT_TRUE(sameBits(roundedToReal48(x), roundToReal48(x)))
                        << std::hexfloat << x;
                }
            }
        }
    for (const long double x : {0.0L, -0.0L, std::numeric_limits<long double>::denorm_min(), 0.5L,
                                1.0L, 1e-38L, 3e-39L, kReal48Max, -kReal48Max})
        EXPECT_TRUE(sameBits(roundedToReal48(x), roundToReal48(x))) << std::hexfloat << x;
}

TEST(Real48Rounding, RefusesWhatTheLibraryRefuses) {
    EXPECT_ANY_THROW(roundedToReal48(std::numeric_limits<long double>::quiet_NaN()));
    EXPECT_ANY_THROW(roundedToReal48(std::numeric_limits<long double>::infinity()));
}

}  // namespace
}  // namespace vimble
