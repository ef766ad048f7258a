/*
 * Matches an option's text against fixed words or a number range and writes the field only once
 * the text is accepted.
 */
#include "app/cli/model_options.h"

#include <cstdint>
#include <optional>

#include "app/cli/command_line.h"

namespace vimble::cli {

bool applyLeafForm(std::string_view text, PlantOptions& options) {
    if (text == "outline")
        options.leaves = LeafForm::kOutline;
    else if (text == "card")
        options.leaves = LeafForm::kCard;
    else
        return false;
    return true;
}

bool applyLevelsOfDetail(std::string_view text, PlantOptions& options) {
    const std::optional<uint64_t> count = parseDigits(text);
    // Checked in 64 bits before the cast to int, so 4294967297 is refused rather than narrowed to
    // 1.
    if (!count || *count < 1 || *count > static_cast<uint64_t>(kMaxLevelsOfDetail))
        return false;
    options.levels_of_detail = static_cast<int>(*count);
    return true;
}

}  // namespace vimble::cli
