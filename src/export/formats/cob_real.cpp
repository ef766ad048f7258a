#include "export/formats/cob_real.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

#include "export/formats/decimal_digits.h"
#include "tree/error.h"

namespace vimble {

namespace {

constexpr int kSignificant = 18;  // digits of the expansion the rounding reads
constexpr int kWritten = 15;      // significant digits written as such
constexpr int kDecimals = 6;

constexpr auto kPow10 = [] {
    std::array<uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

constexpr uint64_t kTenTo17 = kPow10[kSignificant - 1];
constexpr uint64_t kTenTo18 = kPow10[kSignificant];

constexpr auto kPow5 = [] {
    std::array<uint64_t, 28> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 5;
    return p;
}();

// The binary exponents the integer path covers: below 2^-24 every value
// rounds to zero at the sixth decimal, and up to 2^49 the product of the
// significand and 5^t fits in 128 bits with t = 17 - p <= 27.
constexpr int kSmallestExponent = -24;
constexpr int kLargestExponent = 49;

// An unsigned 18-digit decimal: the value is digits * 10^(exponent - 17),
// with 10^17 <= digits < 10^18.
struct Digits18 {
    uint64_t digits = 0;
    int exponent = 0;
};

// round(m * 2^e * 10^t) with an exact half to even, for the t and e of the
// integer path (the result stays below 10^19).
uint64_t scaleRounded(uint64_t m, int e, int t) {
    assert(t >= 0 && t < static_cast<int>(kPow5.size()));
    // 10^t = 5^t * 2^t: the power of five goes into the product, the power
    // of two into the shift.
    const unsigned __int128 product = static_cast<unsigned __int128>(m) * kPow5[t];
    const int shift = e + t;
    if (shift >= 0) {
        assert(shift < 8);
        return static_cast<uint64_t>(product << shift);
    }
    const int s = -shift;
    assert(s < 120);
    unsigned __int128 q = product >> s;
    const unsigned __int128 rem = product - (q << s);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
    if (rem > half || (rem == half && (q & 1) != 0))
        ++q;
    return static_cast<uint64_t>(q);
}

// Exact 18 significant digits of m * 2^e, where the value lies in
// [2^e2, 2^(e2 + 1)) with e2 inside the integer path's range.
Digits18 digitsFromBinary(uint64_t m, int e, int e2) {
    // floor(e2 * log10(2)) is the decimal exponent or one below it.
    int p = (e2 * 78913) >> 18;
    uint64_t d = scaleRounded(m, e, kSignificant - 1 - p);
    if (d >= kTenTo18) {
        ++p;
        d = scaleRounded(m, e, kSignificant - 1 - p);
    }
    assert(d >= kTenTo17 && d < kTenTo18);
    return {d, p};
}

// The library's correctly rounded scientific form gives the same 18 digits
// for the huge values the integer path does not cover.
Digits18 digitsFromLibrary(double magnitude) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                                   kSignificant - 1);
    assert(res.ec == std::errc());
    Digits18 r;
    const char* c = buf;
    for (; *c != 'e'; ++c)
        if (*c != '.')
            r.digits = r.digits * 10 + static_cast<uint64_t>(*c - '0');
    ++c;
    const bool negative_exponent = *c == '-';
    ++c;
    for (; c < res.ptr; ++c)
        r.exponent = r.exponent * 10 + (*c - '0');
    if (negative_exponent)
        r.exponent = -r.exponent;
    return r;
}

char* writeZero(char* out) {
    std::memcpy(out, "0.000000", 8);
    return out + 8;
}

// Half away from zero at the digit 10^Drop of an 18-digit number. The
// divisors are constants, so no division instruction is needed.
template <int Drop>
uint64_t roundAwayAt(uint64_t digits) {
    constexpr uint64_t unit = kPow10[Drop];
    const uint64_t kept = digits / unit;
    return digits - kept * unit >= unit / 2 ? kept + 1 : kept;
}

template <std::size_t... Drop>
constexpr auto makeRounders(std::index_sequence<Drop...>) {
    return std::array<uint64_t (*)(uint64_t), sizeof...(Drop)>{&roundAwayAt<Drop>...};
}

constexpr auto kRoundAwayAt = makeRounders(std::make_index_sequence<kSignificant + 1>());

// Rounds the 18 digits at the sixth decimal or the fifteenth significant
// digit, whichever comes first, half away from zero, and writes them.
char* writeRounded(const Digits18& d, bool negative, char* out) {
    const int keep = std::min(kWritten, d.exponent + 1 + kDecimals);
    if (keep < 0)
        return writeZero(out);
    const uint64_t kept = kRoundAwayAt[static_cast<std::size_t>(kSignificant - keep)](d.digits);
    if (kept == 0)
        return writeZero(out);

    // kept * 10^lowest is the rounded magnitude; in millionths that is kept
    // followed by lowest + 6 zeros.
    const int lowest = d.exponent + 1 - keep;
    const int zeros = lowest + kDecimals;
    assert(zeros >= 0);
    if (zeros == 0)
        return detail::writeMillionths(kept, negative, out);

    // From 1E9 up: the kept digits, then zeros for the places after them,
    // the point six places from the end.
    char digits[kCobRealMaxChars];
    char* end = writeUnsigned(kept, digits);
    std::memset(end, '0', static_cast<std::size_t>(zeros));
    end += zeros;
    const auto int_digits = static_cast<std::size_t>(end - digits - kDecimals);
    if (negative)
        *out++ = '-';
    std::memcpy(out, digits, int_digits);
    out += int_digits;
    *out++ = '.';
    std::memcpy(out, digits + int_digits, kDecimals);
    return out + kDecimals;
}

}  // namespace

char* detail::formatCobRealRest(double value, char* out) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0x7FF)
        throw Error(kInvalidFloatingPoint);
    const int e2 = biased - 1023;
    if (biased == 0 || e2 < kSmallestExponent)
        return writeZero(out);  // zero, subnormal, or below 2^-24
    if (e2 >= kLargestExponent)
        return writeRounded(digitsFromLibrary(negative ? -value : value), negative, out);
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int e = biased - 1075;  // |value| = m * 2^e

    // What formatCobReal's common case leaves below 1E9 rounds to zero or
    // lies too near the half to be read off the binary value directly.
    return writeRounded(digitsFromBinary(m, e, e2), negative, out);
}

std::string FormatCobReal(double value) {
    char buf[kCobRealMaxChars];
    char* end = formatCobReal(value, buf);
    return std::string(buf, end);
}

}  // namespace vimble
