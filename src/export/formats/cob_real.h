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

#include <cstddef>
#include <string>

namespace vimble {

// Room for the longest text: the largest double has 309 integer digits.
inline constexpr std::size_t kCobRealMaxChars = 320;

// Writes the text of `value` at `out` (no terminating zero) and returns the
// end. `out` must have room for kCobRealMaxChars characters. A NaN or an
// infinity throws Error("Invalid floating point operation"): no reader could
// place such a vertex, and a file holding one would be a broken model.
char* formatCobReal(double value, char* out);

std::string FormatCobReal(double value);

}  // namespace vimble
