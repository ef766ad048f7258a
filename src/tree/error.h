#pragma once
// The one error type of the program. Its text is what the user reads: the
// window shows it in a message box, the command line prints it after
// "vimble: ". Operations throw it; commands catch it at their boundary.

#include <stdexcept>
#include <string>

namespace vimble {

class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& text) : std::runtime_error(text) {}
};

// The texts of the numeric failures, shared by every layer.
inline constexpr const char* kRangeCheckError = "Range check error";
inline constexpr const char* kIntegerOverflow = "Integer overflow";
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kInvalidFloatingPoint = "Invalid floating point operation";
inline constexpr const char* kFloatingPointOverflow = "Floating point overflow";
inline constexpr const char* kOutOfMemory = "Out of memory";

// A numeric failure with where and why, the platform's words kept at the
// end: "level 3: LengthCuts -1 leaves no segment length (Division by zero)".
// Levels are counted from 1, as the user counts them.
inline Error levelError(int level_number, const std::string& cause, const char* what) {
    return Error("level " + std::to_string(level_number) + ": " + cause + " (" + what + ")");
}

}  // namespace vimble
