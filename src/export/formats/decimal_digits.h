#pragma once
// Decimal digits of integers written straight into a character buffer, two
// at a time. The model file is mostly numbers, so this is its inner loop.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vimble {

namespace detail {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace detail

// Room for the longest unsigned 64-bit number and its sign.
inline constexpr int kIntegerMaxChars = 21;

inline int decimalLength(uint64_t v) {
    int n = 1;
    for (; v >= 100; v /= 100)
        n += 2;
    return v >= 10 ? n + 1 : n;
}

// Writes v without leading zeros ("0" for 0) and returns the end.
inline char* writeUnsigned(uint64_t v, char* out) {
    char* const end = out + decimalLength(v);
    char* p = end;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, detail::kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10)
        std::memcpy(p - 2, detail::kDigitPairs + 2 * v, 2);
    else
        p[-1] = static_cast<char>('0' + v);
    return end;
}

// Room that writeUnsignedLoose needs at its output.
inline constexpr std::size_t kLooseRoom = 16;

// The eight ASCII digits of v (below 10^8), leading zeros included, packed
// so that storing the word puts the first digit at the lowest address. All
// eight are worked out at once in the lanes of one 64-bit word.
inline uint64_t eightDigits(uint32_t v) {
    static_assert(std::endian::native == std::endian::little);
    const uint64_t fours = (v / 10000) | (uint64_t{v % 10000} << 32);
    const uint64_t twos_high = ((fours * 10486) >> 20) & 0x0000007F0000007FULL;  // / 100
    const uint64_t twos = ((fours - twos_high * 100) << 16) + twos_high;
    const uint64_t ones_high = ((twos * 103) >> 10) & 0x000F000F000F000FULL;  // / 10
    const uint64_t ones = ((twos - ones_high * 10) << 8) + ones_high;
    return ones | 0x3030303030303030ULL;
}

inline int decimalLength8(uint32_t v) {
    return 1 + (v >= 10) + (v >= 100) + (v >= 1000) + (v >= 10000) + (v >= 100000) +
           (v >= 1000000) + (v >= 10000000);
}

// The digits of v (below kPackedLimit) without leading zeros, as a word to
// store.
inline constexpr int32_t kPackedLimit = 100000000;
struct PackedDigits {
    uint64_t word;
    int count;
};

inline PackedDigits packDigits(uint32_t v) {
    const int n = decimalLength8(v);
    return {eightDigits(v) >> (8 * (8 - n)), n};
}

// The digits of v + 1 from those of v, for v + 1 below kPackedLimit: one
// addition unless the last digit is a 9.
inline PackedDigits packNextDigits(const PackedDigits& v_digits, uint32_t v_plus_one) {
    const int last = 8 * (v_digits.count - 1);
    if (((v_digits.word >> last) & 0xFF) != '9')
        return {v_digits.word + (uint64_t{1} << last), v_digits.count};
    return packDigits(v_plus_one);
}

// Like writeUnsigned for v below 10^16, but faster: it stores whole words,
// so bytes after the returned end up to out + kLooseRoom are overwritten with
// junk. Only for buffers that are written on from there.
inline char* writeUnsignedLoose(uint64_t v, char* out) {
    if (v >= 100000000) {
        out = writeUnsignedLoose(v / 100000000, out);
        const uint64_t low = eightDigits(static_cast<uint32_t>(v % 100000000));
        std::memcpy(out, &low, 8);
        return out + 8;
    }
    const PackedDigits d = packDigits(static_cast<uint32_t>(v));
    std::memcpy(out, &d.word, 8);
    return out + d.count;
}

inline char* writeInteger(int64_t v, char* out) {
    if (v < 0) {
        *out++ = '-';
        return writeUnsigned(0 - static_cast<uint64_t>(v), out);
    }
    return writeUnsigned(static_cast<uint64_t>(v), out);
}

// Exactly six digits, with leading zeros: v must be below 1,000,000.
inline char* writeSixDigits(uint32_t v, char* out) {
    std::memcpy(out, detail::kDigitPairs + 2 * (v / 10000), 2);
    std::memcpy(out + 2, detail::kDigitPairs + 2 * (v / 100 % 100), 2);
    std::memcpy(out + 4, detail::kDigitPairs + 2 * (v % 100), 2);
    return out + 6;
}

}  // namespace vimble
