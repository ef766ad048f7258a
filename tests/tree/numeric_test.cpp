/*
 * Pins the number handling that stored values and texts depend on: rounding, range checks, the
 * 6-byte real, and conversion to and from text. Expected values sit on the edges, such as exact
 * halves, the ends of integer types and the smallest and largest 6-byte reals, because a slightly
 * different rule shows there first. The format tests parse their own output again, so formatting,
 * parsing and rounding are checked against one another.
 */
#include "tree/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace vimble {
namespace {

TEST(Numeric, RoundsHalvesToEven) {
    const struct {
        long double in;
        long double out;
    } cases[] = {{2.5L, 2}, {3.5L, 4},    {-2.5L, -2}, {0.5L, 0},
                 {1.5L, 2}, {2.4999L, 2}, {-0.6L, -1}};
    // An exact half goes to the even neighbour, so 2.5 and 1.5 both give 2. Anything short of a
    // half, like 2.4999, rounds to the nearest.
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << static_cast<double>(c.in);
}

TEST(Numeric, NarrowingChecksTheFieldWidth) {
    EXPECT_EQ(narrow<int8_t>(-128), -128);
    EXPECT_EQ(narrow<int16_t>(32767), 32767);
    // Returns the message instead of just noting a throw, since the failures share the type Error
    // and differ only in their text.
    const auto range_error = [](auto f) {
        try {
            f();
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(range_error([] { narrow<int8_t>(128); }), "Range check error");
    EXPECT_EQ(range_error([] { narrow<int16_t>(-32769); }), "Range check error");
    // The check comes after rounding: 32767.5 goes to the even 32768, one more than int16_t holds.
    EXPECT_EQ(range_error([] { roundTo<int16_t>(32767.5L); }), "Range check error");
    EXPECT_EQ(range_error([] { roundToInt64(NAN); }), "Invalid floating point operation");
    EXPECT_EQ(range_error([] { roundToInt64(1e30L); }), "Invalid floating point operation");
    EXPECT_EQ(range_error([] { checkedAdd(INT32_MAX, 1); }), "Integer overflow");
}

// With 40 significant bits, neighbours just above 1 are 2^-39 apart. Adding 2^-40 is therefore
// half a step and moves away from zero for either sign, while 2^-41 is a quarter step and is
// dropped.
TEST(Numeric, Real48RoundsToFortyBitsHalfAwayFromZero) {
    // 1 + 2^-40 lies exactly halfway between two neighbours; it goes up.
    EXPECT_EQ(roundToReal48(1 + std::ldexp(1.0L, -40)), 1 + std::ldexp(1.0L, -39));
    EXPECT_EQ(roundToReal48(-(1 + std::ldexp(1.0L, -40))), -(1 + std::ldexp(1.0L, -39)));
    EXPECT_EQ(roundToReal48(1 + std::ldexp(1.0L, -41)), 1.0L);
    // Just below a power of two the rounding carries into the exponent.
    EXPECT_EQ(roundToReal48(2 - std::ldexp(1.0L, -41)), 2.0L);
    EXPECT_EQ(roundToReal48(0), 0);
    EXPECT_EQ(roundToReal48(std::ldexp(1.0L, -140)), 0);  // below the smallest normal
    EXPECT_THROW(roundToReal48(std::ldexp(1.0L, 130)), Error);
    // 0.3 keeps about 12 decimal digits.
    EXPECT_NEAR(static_cast<double>(roundToReal48(0.3L)), 0.3, 1e-12);
    EXPECT_NE(roundToReal48(0.3L), 0.3L);
}

TEST(Numeric, Real48BytesRoundTrip) {
    for (long double v : {1.0L, -0.3L, 10.0L, 2.5L, 1e-30L, 123456.789L}) {
        uint8_t bytes[6];
        encodeReal48(v, bytes);
        // Decoding gives the rounded value, not v itself: encoding keeps only 40 bits of the
        // fraction, so -0.3 comes back as its nearest 6-byte neighbour.
        EXPECT_EQ(decodeReal48(bytes), roundToReal48(v)) << static_cast<double>(v);
    }
    uint8_t one[6];
    encodeReal48(1.0L, one);
    const uint8_t expected[6] = {0x81, 0, 0, 0, 0, 0};  // exponent 129, fraction 0
    EXPECT_EQ(0, std::memcmp(one, expected, 6));
}

// The format gives up to 15 significant digits and drops trailing zeros. The cases bracket both
// switches to an exponent: 0.00001 stays plain but 0.000001 becomes 1E-6, and a 15-digit integer
// stays plain but 1E15 does not.
TEST(Numeric, GeneralFormat) {
    const struct {
        long double in;
        const char* out;
    } cases[] = {{0.3L, "0.3"},
                 {10, "10"},
                 {2.5L, "2.5"},
                 {-3, "-3"},
                 {0, "0"},
                 {std::numbers::pi / 10, "0.314159265358979"},
                 {0.00001L, "0.00001"},
                 {0.000001L, "1E-6"},
                 {1.5e-7L, "1.5E-7"},
                 {123456789012345.0L, "123456789012345"},
                 {1e15L, "1E15"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.in), c.out);
}

TEST(Numeric, Real48FormatIsTheShortestThatReadsBack) {
    // Fifteen digits expose the error of the 40-bit fraction. The shortest form stops at the first
    // text that rounds back to the same 6-byte value, which here is 0.3.
    EXPECT_EQ(formatGeneral(roundToReal48(0.3L)), "0.300000000000182");
    EXPECT_EQ(formatReal48(roundToReal48(0.3L)), "0.3");
    EXPECT_EQ(formatReal48(10), "10");
    EXPECT_EQ(formatReal48(roundToReal48(2.5L)), "2.5");
    const long double third = roundToReal48(1.0L / 3);
    EXPECT_EQ(roundToReal48(parseReal(formatReal48(third))), third);
}

// At the top of the range the shortest candidate texts round up past it
// ("2E38" for 1.6E38): they must be passed over, not fail the format.
TEST(Numeric, Real48FormatsReadBackUpToTheLargestValue) {
    EXPECT_EQ(roundToReal48(kReal48Max), kReal48Max);
    // Halves go away from zero, so this would become 2^127, which is past the range.
    EXPECT_THROW(roundToReal48(0x1ffffffffffp86L), Error);  // half an ulp above it
    const long double smallest = std::ldexp(1.0L, -128);    // exponent byte 1
    for (long double v : {1.5e38L, 1.6e38L, 1.7e38L, kReal48Max, smallest, 1e38L, 3e-39L}) {
        // Rounding first makes x a value the 6-byte real can hold; otherwise no text could read
        // back equal to it.
        for (long double x : {roundToReal48(v), -roundToReal48(v)}) {
            SCOPED_TRACE(static_cast<double>(x));
            const std::string shortest = formatReal48(x);
            EXPECT_EQ(roundToReal48(parseReal(shortest)), x) << shortest;
            const std::string general = formatGeneral(x);
            EXPECT_EQ(roundToReal48(parseReal(general)), x) << general;
        }
    }
    EXPECT_EQ(formatReal48(roundToReal48(1.6e38L)), "1.6E38");
    // Thirteen digits are needed: neighbours here are about 1.5E26 apart, and cutting the text to
    // 1.70141183460E38 would land about two steps lower.
    EXPECT_EQ(formatReal48(kReal48Max), "1.701411834603E38");
}

TEST(Numeric, ParsesWholeTextsOnly) {
    EXPECT_EQ(parseReal("2.5"), 2.5L);
    EXPECT_EQ(parseReal(" -3 "), -3);
    EXPECT_EQ(parseReal("1e3"), 1000);
    EXPECT_EQ(parseInteger("+12"), 12);
    // Several of these, such as nan, inf and 0x10, are accepted by the C library's strtold, so the
    // parser has to turn them down itself.
    for (const char* bad : {"", "abc", "2.5x", "nan", "inf", "0x10", "1,5", "+-1"}) {
        try {
            parseReal(bad);
            ADD_FAILURE() << bad;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(bad) + "' is not a valid floating point value");
        }
    }
    EXPECT_THROW(parseInteger("1.5"), Error);
    // Twenty digits are more than 64 bits can hold; the parser must throw, not wrap or clamp.
    EXPECT_THROW(parseInteger("99999999999999999999"), Error);
}

}  // namespace
}  // namespace vimble
