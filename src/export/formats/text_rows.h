#pragma once
// Small pieces of the text model formats' rows, written straight into a
// block's room: reals in the six-decimal form of the COB file, and whole
// numbers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "export/formats/cob_real.h"
#include "export/formats/decimal_digits.h"

namespace vimble {

inline char* putText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

inline char* putReal(char* out, double x) {
    return formatCobReal(x, out);
}

inline char* putWhole(char* out, int64_t v) {
    return writeInteger(v, out);
}

// The most one real, or one whole number, takes.
inline constexpr std::size_t kNumberMaxChars = kCobRealMaxChars;

}  // namespace vimble
