/*
 * Supplies the texts and default answers of the four parameter dialogs and checks an answer before
 * it reaches GeneratorSettings. The three integer settings share one path, driven by the limits in
 * kRules, while the deviation is a real and is handled apart. A setting is assigned only after
 * conversion and check have both succeeded.
 */
#include "edit/profile_setup.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "tree/numeric.h"

namespace vimble {

namespace {

struct SetupRule {
    SetupDialogText text;
    // The whole numbers the integer settings accept; the deviation takes any
    // real above 0.
    int16_t lowest;
    int16_t highest;
};

// In the order of ProfileSetup.
constexpr std::array<SetupRule, 4> kRules{{
    {{"Gauss setup", "Enter new deviation:"}, 0, 0},
    {{"Constant setup", "Enter new constant (0-200):"}, 0, 200},
    {{"Quantize setup", "Enter new quant # (1-100):"}, 1, 100},
    {{"Average setup", "Enter new average range (1-50):"}, 1, 50},
}};

// The enumerator's number is the index, so kQuantize, number 2, finds the limits 1 and 100;
// reordering either list alone would mix up the dialogs.
const SetupRule& ruleOf(ProfileSetup setup) {
    const auto index = static_cast<std::size_t>(setup);
    assert(index < kRules.size());
    return kRules[index];
}

}  // namespace

SetupDialogText setupDialogText(ProfileSetup setup) {
    return ruleOf(setup).text;
}

std::string setupDefaultText(const GeneratorSettings& settings, ProfileSetup setup) {
    switch (setup) {
        case ProfileSetup::kGauss:
            return formatReal48(settings.Deviation);
        case ProfileSetup::kConstant:
            return std::to_string(settings.Constant);
        case ProfileSetup::kQuantize:
            return std::to_string(settings.Quants);
        case ProfileSetup::kAverage:
            return std::to_string(settings.Average);
    }
    assert(false && "unknown setup");
    return {};
}

bool storeSetupAnswer(GeneratorSettings& settings, ProfileSetup setup, std::string_view answer) {
    if (setup == ProfileSetup::kGauss) {
        const long double deviation = roundToReal48(parseReal(answer));
        // Written as a negation so that a NaN, which compares false with everything, is refused
        // too.
        if (!(deviation > 0))
            return false;
        settings.Deviation = deviation;
        return true;
    }
    // A 16-bit integer is read first; only then is its range checked.
    const auto value = narrow<int16_t>(parseInteger(answer));
    // Gauss has returned by now, so its 0, 0 limits are never applied. For the constant, 300 is
    // refused here with false, whereas 40000 has already thrown in narrow.
    const SetupRule& rule = ruleOf(setup);
    if (value < rule.lowest || value > rule.highest)
        return false;
    if (setup == ProfileSetup::kConstant)
        settings.Constant = static_cast<uint8_t>(value);
    else if (setup == ProfileSetup::kQuantize)
        settings.Quants = value;
    else
        settings.Average = value;
    return true;
}

}  // namespace vimble
