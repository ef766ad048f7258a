#pragma once
// Numeric rules used everywhere: rounding, the 6-byte real, checked narrowing
// into the fixed-width fields, and the text forms of numbers. Keeping them in
// one place makes every layer round the same way.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "tree/error.h"

namespace vimble {

// Nearest integer, an exact half to the even neighbour (2.5 -> 2, 3.5 -> 4),
// as a real. NaN and infinities come back unchanged.
long double roundHalfEven(long double x);
double roundHalfEven(double x);

// Round half to even and convert; a NaN, an infinity or a value outside
// 64 bits throws "Invalid floating point operation".
int64_t roundToInt64(long double x);

// Checked narrowing into a field's width: a value that does not fit throws
// "Range check error".
template <class T>
T narrow(int64_t v) {
    static_assert(std::numeric_limits<T>::is_integer);
    if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<int64_t>(std::numeric_limits<T>::max()))
        throw Error(kRangeCheckError);
    return static_cast<T>(v);
}

// Round half to even into a field's width.
template <class T>
T roundTo(long double x) {
    return narrow<T>(roundToInt64(x));
}

// 32-bit signed additions that report overflow ("Integer overflow").
int32_t checkedAdd(int32_t a, int32_t b);
int32_t checkedMul(int32_t a, int32_t b);

// The 6-byte real: sign, 8-bit exponent with bias 129, 39-bit fraction behind
// an implicit 1. A value is rounded into it from extended precision to the
// nearest, an exact half away from zero. Magnitudes below the smallest normal
// number become 0; above the largest, "Floating point overflow".
long double roundToReal48(long double x);

// The largest 6-byte real, (2^40 - 1) * 2^87, about 1.701411834603E38.
inline constexpr long double kReal48Max = 0xffffffffffp87L;

// Whether roundToReal48 takes x without an error: finite and not rounding
// past the largest value.
bool fitsReal48(long double x);

// The six stored bytes of a 6-byte real (little-endian: exponent byte first)
// and back. The value must already be representable (see roundToReal48).
void encodeReal48(long double x, uint8_t out[6]);
long double decodeReal48(const uint8_t in[6]);

// Reals as the program shows them: general format, up to 15 significant
// digits, "." as the decimal point whatever the locale (0.3, 10, 2.5, 1E-5).
std::string formatGeneral(long double x);

// A 6-byte real in the general format with the fewest digits (at most 15)
// that read back to the same 6-byte real: 0.3 rather than 0.300000000000182,
// which is what its 40-bit significand holds. Every finite 6-byte real has
// such a text, the largest included.
std::string formatReal48(long double x);

// Shortest text that reads back to the same double (for JSON and files).
std::string formatShortest(double x);

// Text to number, the whole text or nothing. Surrounding blanks are allowed.
// On failure: "'<text>' is not a valid floating point value" and
// "'<text>' is not a valid integer value".
long double parseReal(std::string_view text);
int64_t parseInteger(std::string_view text);

}  // namespace vimble
