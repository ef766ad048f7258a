#pragma once
// The wind data a command's glb files carry, as --wind chooses it for plant
// and forest alike: standard (the default) gives every vertex its wind
// colour and its branch's pivot, hierarchical its parent branch's pivot
// too, none leaves all of it out (docs/wind.md).

#include <string_view>

#include "export/plant_options.h"

namespace vimble::cli {

inline constexpr const char* kWindChoices = "none, standard or hierarchical";

// Sets `options`' wind as `text` names it; false for a text that names no
// choice, leaving `options` as they were.
bool applyWindChoice(std::string_view text, PlantOptions& options);

}  // namespace vimble::cli
