#include "tree/numeric.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vimble {

// rint follows the current rounding mode, which the program never changes
// from round-to-nearest-even. (nearbyint gives the same results but saves and
// restores the floating-point state on every call, which costs ten times as
// much on the drawing and growth paths.)
long double roundHalfEven(long double x) {
    return std::rint(x);
}

double roundHalfEven(double x) {
    return std::rint(x);
}

namespace {

int64_t checkedToInt64(long double r) {
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr long double kLimit = 9223372036854775808.0L;
    if (!std::isfinite(r) || r >= kLimit || r < -kLimit)
        throw Error(kInvalidFloatingPoint);
    return static_cast<int64_t>(r);
}

}  // namespace

int64_t roundToInt64(long double x) {
    return checkedToInt64(roundHalfEven(x));
}

int32_t checkedAdd(int32_t a, int32_t b) {
    int32_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        throw Error(kIntegerOverflow);
    return r;
}

int32_t checkedMul(int32_t a, int32_t b) {
    int32_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        throw Error(kIntegerOverflow);
    return r;
}

namespace {

constexpr int kReal48FractionBits = 39;
constexpr int kReal48Bias = 129;

// Splits a non-zero finite value into a 40-bit significand (implicit bit
// included) rounded half away from zero and the stored exponent byte value.
// Returns false when the value underflows to zero.
bool splitReal48(long double x, uint64_t& significand, int& exponent) {
    int e2 = 0;
    long double m = std::frexp(std::fabs(x), &e2);  // |x| = m * 2^e2, m in [0.5, 1)
    long double scaled = std::ldexp(m, kReal48FractionBits + 1);
    long double rounded = std::round(scaled);  // half away from zero; exact in 64 bits
    significand = static_cast<uint64_t>(rounded);
    if (significand == (uint64_t{1} << (kReal48FractionBits + 1))) {
        significand >>= 1;
        ++e2;
    }
    // value = 1.f * 2^(e - 129) and m * 2^e2 with m = 0.1f, so e = e2 + 128.
    exponent = e2 + kReal48Bias - 1;
    if (exponent > 255)
        throw Error(kFloatingPointOverflow);
    return exponent >= 1;
}

}  // namespace

long double roundToReal48(long double x) {
    if (std::isnan(x) || std::isinf(x))
        throw Error(kInvalidFloatingPoint);
    if (x == 0)
        return 0;
    uint64_t significand = 0;
    int exponent = 0;
    if (!splitReal48(x, significand, exponent))
        return 0;
    long double v = std::ldexp(static_cast<long double>(significand),
                               exponent - kReal48Bias - kReal48FractionBits);
    return x < 0 ? -v : v;
}

void encodeReal48(long double x, uint8_t out[6]) {
    std::memset(out, 0, 6);
    if (x == 0)
        return;
    uint64_t significand = 0;
    int exponent = 0;
    if (!splitReal48(x, significand, exponent))
        return;
    uint64_t fraction = significand & ((uint64_t{1} << kReal48FractionBits) - 1);
    uint64_t bits =
        static_cast<uint64_t>(exponent) | (fraction << 8) | (static_cast<uint64_t>(x < 0) << 47);
    for (int i = 0; i < 6; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

long double decodeReal48(const uint8_t in[6]) {
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(in[i]) << (8 * i);
    int exponent = static_cast<int>(bits & 0xFF);
    if (exponent == 0)
        return 0;
    uint64_t fraction = (bits >> 8) & ((uint64_t{1} << kReal48FractionBits) - 1);
    uint64_t significand = fraction | (uint64_t{1} << kReal48FractionBits);
    long double v = std::ldexp(static_cast<long double>(significand),
                               exponent - kReal48Bias - kReal48FractionBits);
    return (bits >> 47) & 1 ? -v : v;
}

namespace {

std::string formatGeneralDigits(long double x, int digits);

}  // namespace

std::string formatGeneral(long double x) {
    return formatGeneralDigits(x, 15);
}

bool fitsReal48(long double x) {
    // Half an ulp above the largest value everything rounds past the range.
    constexpr long double kOverflowsAt = 0x1ffffffffffp86L;
    return std::fabs(x) < kOverflowsAt;  // false for a NaN as well
}

std::string formatReal48(long double x) {
    assert(std::isfinite(x));
    for (int digits = 1; digits < 15; ++digits) {
        std::string text = formatGeneralDigits(x, digits);
        // Near the top of the range a short text can round up past it (1.6E38
        // is "2E38" at one digit): no 6-byte real reads from such a text.
        const long double back = parseReal(text);
        if (fitsReal48(back) && roundToReal48(back) == x)
            return text;
    }
    return formatGeneral(x);
}

namespace {

std::string formatGeneralDigits(long double x, int significant) {
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    if (x == 0)
        return "0";
    // Fifteen significant digits in scientific form give the digits and the
    // decimal exponent; then the shorter of fixed and scientific is chosen the
    // way a general format does.
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, significant - 1);
    assert(res.ec == std::errc());
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = sci.front() == '-';
    if (negative)
        sci.remove_prefix(1);
    std::size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.')
            digits += c;
    int exponent = 0;
    std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+'), sci.data() + sci.size(),
                    exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            std::size_t int_digits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= int_digits) {
                out += digits;
                out.append(int_digits - digits.size(), '0');
            } else {
                out += digits.substr(0, int_digits);
                out += '.';
                out += digits.substr(int_digits);
            }
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

}  // namespace

std::string formatShortest(double x) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x);
    assert(res.ec == std::errc());
    return std::string(buf, res.ptr);
}

namespace {

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

long double parseReal(std::string_view text) {
    std::string_view t = trimBlanks(text);
    auto fail = [&]() {
        return Error("'" + std::string(text) + "' is not a valid floating point value");
    };
    if (t.size() > 1 && t.front() == '+' && t[1] != '-')
        t.remove_prefix(1);
    // Only plain decimal numbers: no hexadecimal floats, infinities or NaN.
    if (t.empty() || t.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
        throw fail();
    long double value = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), value);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(value))
        throw fail();
    return value;
}

int64_t parseInteger(std::string_view text) {
    std::string_view t = trimBlanks(text);
    auto fail = [&]() { return Error("'" + std::string(text) + "' is not a valid integer value"); };
    if (t.size() > 1 && t.front() == '+' && t[1] != '-')
        t.remove_prefix(1);
    int64_t value = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
        throw fail();
    return value;
}

}  // namespace vimble
