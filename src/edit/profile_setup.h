#pragma once
// The four parameter dialogs of the profile editor ("set..." beside Gauss,
// Const, Quatize and Average): their texts, the default answer, and how an
// answer is converted and checked before it becomes the generator setting.

#include <string>
#include <string_view>

#include "tree/profile.h"

namespace vimble {

enum class ProfileSetup { kGauss, kConstant, kQuantize, kAverage };

struct SetupDialogText {
    const char* caption;
    const char* prompt;
};

SetupDialogText setupDialogText(ProfileSetup setup);

// The setting as it now stands, the input box's default text (so that
// Cancel, which returns it, keeps the value).
std::string setupDefaultText(const GeneratorSettings& settings, ProfileSetup setup);

// Converts `answer` and stores it into its setting when the setting accepts
// it; returns false when the number is out of range and the old value stays
// (the caller warns). A text that is not a number, or a whole number beyond
// 16 bits, throws the conversion's Error and leaves the setting alone.
// The deviation is judged as it will be stored, in the 6-byte real, so an
// answer too small for that format (it becomes 0) is out of range.
bool storeSetupAnswer(GeneratorSettings& settings, ProfileSetup setup, std::string_view answer);

}  // namespace vimble
