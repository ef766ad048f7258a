#pragma once
// Reals as the model file spells them: fixed point with exactly six decimals,
// "." as the point whatever the locale. The value is first taken to 18
// significant digits of its exact decimal expansion, and that digit string is
// rounded half away from zero at the sixth decimal, or at the fifteenth
// significant digit when that comes first (from 1E9 up), the places after it
// written as 0. A value that rounds to zero is "0.000000", without a sign.
// The same rule carries on past 1E15, where the integer part itself ends in
// zeros: 1.2345678901234567E20 is "123456789012346000000.000000". Every
// finite double thus has the fixed form that every reader of the format
// parses.
//
// Readers expect the same text from the same double, so the digits come from
// the binary value itself, never from a locale-dependent printf.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "export/formats/decimal_digits.h"

namespace vimble {

// Room for the longest text: the largest double has 309 integer digits.
inline constexpr std::size_t kCobRealMaxChars = 320;

namespace detail {

// The values of the common case below: at least 2^-24, below 2^29 (1E9).
inline constexpr int kMillionthsSmallestExponent = -24;
inline constexpr int kMillionthsExponent = 29;

// The rounded magnitude in millionths, with its sign. Stores whole words:
// up to 8 bytes past the returned end may be overwritten, which the room of
// a real always has.
inline char* writeMillionths(uint64_t millionths, bool negative, char* out) {
    *out = '-';
    out += negative;
    uint32_t low = static_cast<uint32_t>(millionths);
    int int_digits = 1 + (millionths >= 10000000);  // of the eight below 10^8
    if (millionths >= 100000000) {
        // 100 or more: the integer digits above the last two first.
        out = writeUnsignedLoose(millionths / 100000000, out);
        low = static_cast<uint32_t>(millionths % 100000000);
        int_digits = 2;
    }
    // All eight digits at once: two of the integer part, six decimals.
    const uint64_t digits = eightDigits(low);
    const uint64_t whole = digits >> (8 * (2 - int_digits));
    std::memcpy(out, &whole, 2);
    out += int_digits;
    *out++ = '.';
    const uint64_t decimals = digits >> 16;
    std::memcpy(out, &decimals, 8);
    return out + 6;
}

// Everything but the common case: zero, tiny, huge, a NaN or an infinity,
// and the values whose seventh decimal lies too near the half.
char* formatCobRealRest(double value, char* out);

}  // namespace detail

// Writes the text of `value` at `out` (no terminating zero) and returns the
// end. `out` must have room for kCobRealMaxChars characters; bytes of that
// room past the end may be overwritten. A NaN or an infinity throws
// Error("Invalid floating point operation"): no reader could place such a
// vertex, and a file holding one would be a broken model.
inline char* formatCobReal(double value, char* out) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int e2 = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if (e2 >= detail::kMillionthsSmallestExponent && e2 < detail::kMillionthsExponent) {
        // |value| = m * 2^e, and |value| * 10^6 = m * 5^6 * 2^(e + 6) is an
        // integer part and a fraction whose top ten bits decide: the first
        // says whether it reaches the half. Taking the value to 18 digits
        // first can move the result only for a fraction less than 10^-3
        // below the half (the 18th digit is at most 10^-3 of a millionth);
        // such a fraction starts with the bits 0111111111, and those few
        // values go the long way.
        const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
        const unsigned __int128 product = static_cast<unsigned __int128>(m) * 15625;
        const int shift = 1075 - 1023 - e2 - 6 - 10;  // -(e + 6) - 10 for m * 2^e: 8 to 60
        const auto lo = static_cast<uint64_t>(product);
        const auto hi = static_cast<uint64_t>(product >> 64);
        const uint64_t top = (lo >> shift) | (hi << (64 - shift));
        const uint64_t fraction = top & 0x3FF;
        if (fraction != 0x1FF) {
            const uint64_t millionths = (top >> 10) + (fraction >> 9);
            if (millionths != 0)
                return detail::writeMillionths(millionths, (bits >> 63) != 0, out);
        }
    }
    return detail::formatCobRealRest(value, out);
}

std::string FormatCobReal(double value);

}  // namespace vimble
