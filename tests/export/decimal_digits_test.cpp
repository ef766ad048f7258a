// The hand-made integer writers against the library's.

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "export/formats/decimal_digits.h"

namespace vimble {
namespace {

// Writes numbers with the hand-made writers and compares the text with what std::to_chars gives.
// The first two tests send single numbers through expectWritten, while the other two check the
// packed digit stepping and the signed and six-digit forms directly.
std::string library(uint64_t v) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void expectWritten(uint64_t v) {
    char exact[kIntegerMaxChars + 1];
    ASSERT_EQ(std::string(exact, writeUnsigned(v, exact)), library(v)) << v;
    // The loose form is held to numbers of at most 16 digits. The eight '#' bytes behind
    // kLooseRoom show an overrun.
    if (v < 10000000000000000ULL) {
        char loose[kLooseRoom + 8];
        std::memset(loose, '#', sizeof loose);
        char* end = writeUnsignedLoose(v, loose);
        ASSERT_EQ(std::string(loose, end), library(v)) << v;
        // Nothing past the promised room is touched.
        ASSERT_EQ(std::string(loose + kLooseRoom, loose + sizeof loose), "########") << v;
    }
}

TEST(DecimalDigits, EveryLengthAndItsEdges) {
    // The last p is 10^18, so 10 * p - 1 still fits in 64 bits, and the final p *= 10 gives 10^19,
    // which ends the loop without wrapping. UINT64_MAX adds the 20-digit length.
    for (uint64_t p = 1; p <= 10000000000000000000ULL / 10; p *= 10)
        for (uint64_t v : {p - 1, p, p + 1, 2 * p - 1, 5 * p, 10 * p - 1})
            expectWritten(v);
    expectWritten(UINT64_MAX);
}

TEST(DecimalDigits, AllSmallAndManyLargeNumbers) {
    for (uint64_t v = 0; v < 1100000; ++v)
        expectWritten(v);
    std::mt19937_64 engine(99);
    // The random shift spreads the lengths; unshifted values would nearly all have 18 to 20
    // digits.
    for (int i = 0; i < 200000; ++i)
        expectWritten(engine() >> (engine() % 64));
}

TEST(DecimalDigits, SteppedDigitsAreThoseOfTheNextNumber) {
    // Across every carry, from one digit to eight.
    std::vector<uint32_t> starts;
    for (uint32_t p = 1; p < 100000000; p *= 10)
        for (uint32_t v : {p - 1, p, 2 * p - 1, 10 * p - 2})
            starts.push_back(v);
    // Starting from 10 * p - 2 crosses a carry: for p = 1 the steps are 8 to 9, 9 to 10 and 10 to
    // 11.
    for (uint32_t v0 : starts)
        for (uint32_t v = v0; v < v0 + 3 && v + 1 < kPackedLimit; ++v) {
            const PackedDigits next = packNextDigits(packDigits(v), v + 1);
            const PackedDigits expected = packDigits(v + 1);
            EXPECT_EQ(next.count, expected.count) << v;
            EXPECT_EQ(next.word, expected.word) << v;
        }
}

TEST(DecimalDigits, SignedAndSixDigitForms) {
    char buf[kIntegerMaxChars + 1];
    EXPECT_EQ(std::string(buf, writeInteger(-2147483648LL, buf)), "-2147483648");
    EXPECT_EQ(std::string(buf, writeInteger(0, buf)), "0");
    EXPECT_EQ(std::string(buf, writeSixDigits(4217, buf)), "004217");
    EXPECT_EQ(std::string(buf, writeSixDigits(999999, buf)), "999999");
}

}  // namespace
}  // namespace vimble
