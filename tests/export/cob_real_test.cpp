// The model file's real numbers, pinned to the exact text.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "export/formats/cob_real.h"
#include "tree/error.h"

namespace vimble {
namespace {

struct RealCase {
    double value;
    const char* text;
};

// The expected texts were worked out from the exact decimal expansion of
// each double, independently of the code under test.
const RealCase kCases[] = {
    {1.0, "1.000000"},
    {-0.05, "-0.050000"},
    {0.0000004, "0.000000"},
    {-0.0000006, "-0.000001"},
    {2.0 / 3, "0.666667"},
    {0.1, "0.100000"},
    {1e-6, "0.000001"},
    // Halves in the seventh decimal: the binary value decides. 0.0000005 is
    // stored as 4.99999999999999977e-7, so it rounds down; -0.0000015 is
    // stored a little above its half and rounds up, as does 1.0000005;
    // 4.0000005 lies below its half.
    {0.0000005, "0.000000"},
    {2.5e-7, "0.000000"},
    {-0.0000015, "-0.000002"},
    {1.0000005, "1.000001"},
    {4.0000005, "4.000000"},
    {0.9999995, "1.000000"},
    {-999999.9999995, "-999999.999999"},
    {123456789.0000005, "123456789.000001"},
    // 3.15e-5 is 3.14999999999999999509...e-5: below the half, but taken to
    // 18 significant digits it is 3.15000000000000000e-5, which rounds up.
    {3.15e-5, "0.000032"},
    {7.75e-5, "0.000078"},
    // Zeros, also negative and tiny ones, carry no sign.
    {0.0, "0.000000"},
    {-0.0, "0.000000"},
    {-1e-7, "0.000000"},
    {-6.123233995736766e-18, "0.000000"},
    {5e-324, "0.000000"},
    {0x1p-24, "0.000000"},
    {0x1p-24 * 8.5, "0.000001"},
    // From 1E9 up, 15 significant digits and zeros after them.
    {1e9, "1000000000.000000"},
    {1e9 + 0.1234567, "1000000000.123460"},
    {123456789012.345678, "123456789012.346000"},
    {-9007199254740992.0, "-9007199254740990.000000"},
    {1e15, "1000000000000000.000000"},
    {1.234567890123456789e20, "123456789012346000000.000000"},
};

TEST(FormatCobReal, WritesTheExactText) {
    for (const RealCase& c : kCases)
        EXPECT_EQ(FormatCobReal(c.value), c.text) << std::hexfloat << c.value;
}

TEST(FormatCobReal, LargestDoubleKeepsFifteenDigitsThenZeros) {
    const std::string text = FormatCobReal(std::numeric_limits<double>::max());
    EXPECT_EQ(text, "179769313486232" + std::string(309 - 15, '0') + ".000000");
    EXPECT_EQ(FormatCobReal(-std::numeric_limits<double>::max()), "-" + text);
}

TEST(FormatCobReal, RefusesValuesNoReaderCanPlace) {
    for (double v :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        try {
            FormatCobReal(v);
            ADD_FAILURE() << v;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), kInvalidFloatingPoint);
        }
    }
}

// The library's correctly rounded forms give an independent check: no double
// lies exactly on a half of the sixth decimal, so the text must be the
// correctly rounded fixed form, except where the expansion taken to 18
// significant digits lands exactly on the half, which then rounds up.
std::string libraryFixed(double v) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    std::string text(buf, res.ptr);
    if (text.find_first_not_of("-0.") == std::string::npos)
        return "0.000000";
    return text;
}

bool eighteenDigitsEndOnHalf(double v) {
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17);
    std::string sci(buf, res.ptr);
    const std::size_t e = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
    const int exponent = std::stoi(sci.substr(e + 1));
    // Digits after the sixth decimal start at index exponent + 7.
    const int first = exponent + 7;
    if (first < 0 || first >= 18)
        return false;
    return digits[static_cast<std::size_t>(first)] == '5' &&
           digits.find_first_not_of('0', static_cast<std::size_t>(first) + 1) == std::string::npos;
}

TEST(FormatCobReal, AgreesWithCorrectRoundingBelowOneBillion) {
    std::mt19937_64 engine(12345);
    std::uniform_real_distribution<double> exponent(-7.5, 9.0);
    std::uniform_int_distribution<int> micro(0, 999999);
    int half_cases = 0;
    for (int i = 0; i < 200000; ++i) {
        double v = std::pow(10.0, exponent(engine));
        if (i % 2 == 0)  // values near a half of the sixth decimal
            v = (std::floor(v * 1e6) + 0.5) / 1e6 + micro(engine) * 1e-22;
        if (i % 3 == 0)
            v = -v;
        if (v == 0 || std::fabs(v) >= 1e9)
            continue;
        const std::string expected = libraryFixed(v);
        const std::string text = FormatCobReal(v);
        if (text == expected)
            continue;
        ASSERT_TRUE(eighteenDigitsEndOnHalf(v)) << std::hexfloat << v << " " << text;
        ++half_cases;
    }
    // The sampling near halves must reach the 18-digit case at all.
    EXPECT_GT(half_cases, 0);
}

}  // namespace
}  // namespace vimble
