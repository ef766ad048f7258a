/*
 * Finds layouts by name, lists the names and reorders the wind channels, with both name functions
 * reading the header's one table.
 */
#include "export/wind/wind_layout.h"

namespace vimble {

std::optional<WindLayout> windLayoutNamed(std::string_view name) {
    for (const WindLayoutInfo& info : kWindLayouts)
        if (name == info.name)
            return info.layout;
    return std::nullopt;
}

std::string windLayoutNames() {
    std::string names;
    for (std::size_t i = 0; i < kWindLayouts.size(); ++i) {
        if (i > 0)
            names += i + 1 == kWindLayouts.size() ? " or " : ", ";
        names += kWindLayouts[i].name;
    }
    return names;
}

std::array<float, 4> windColour(const WindChannels& c, WindLayout layout) {
    switch (layout) {
        // Leaves the switch for the return below, which also serves a value that is no named
        // layout.
        case WindLayout::kStandard:
            break;
        case WindLayout::kFlutterPhaseStiffness:
            // Sway 0.25 gives blue 0.75; depth has no channel here.
            return {c.flutter, c.phase, 1.0f - c.sway, 1.0f};
        case WindLayout::kFlutterSwayPhase:
            return {c.flutter, c.sway, c.phase, 1.0f};
    }
    return c.rgba();
}

}  // namespace vimble
