/*
 * Maps the text of a wind choice to the wind layout and parent-pivot fields of the plant options.
 */
#include "app/cli/wind_option.h"

namespace vimble::cli {

bool applyWindChoice(std::string_view text, PlantOptions& options) {
    if (text == "none") {
        options.wind.reset();
        options.parent_pivots = false;
    } else if (text == "standard" || text == "hierarchical") {
        // A layout already set is kept, not replaced by the standard one.
        if (!options.wind)
            options.wind = WindLayout::kStandard;
        options.parent_pivots = text == "hierarchical";
    } else {
        return false;
    }
    return true;
}

}  // namespace vimble::cli
