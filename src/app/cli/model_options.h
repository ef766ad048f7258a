#pragma once
// The options of the meshes that plant and forest take alike: --leaves, the
// form of every leaf, and --lod, the levels of detail (the wind data is
// wind_option's). Each sets the plant options from the option's text, or
// says it names nothing; the command words the message.

#include <string_view>

#include "export/lod/lod_levels.h"
#include "export/plant_options.h"

namespace vimble::cli {

inline constexpr const char* kLeafForms = "outline or card";

// Sets options.leaves as `text` names it ("outline", "card"); false, the
// options as they were, for any other text.
bool applyLeafForm(std::string_view text, PlantOptions& options);

// Sets options.levels_of_detail from `text`, a count of 1 to
// kMaxLevelsOfDetail; false, the options as they were, for any other text.
bool applyLevelsOfDetail(std::string_view text, PlantOptions& options);

}  // namespace vimble::cli
