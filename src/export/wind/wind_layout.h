#pragma once
// How the four wind numbers are laid into a vertex colour. Engines do not
// agree on which channel means what, so besides this program's own order a
// writer can lay them out as two common vegetation shaders expect them.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "export/wind/wind_channels.h"

namespace vimble {

enum class WindLayout {
    // R sway, G phase, B depth, A flutter: the channels as they are.
    kStandard,
    // R flutter, G phase, B stiffness (1 - sway: 1 holds still), A 1: the
    // detail bending of vegetation shaders that paint leaf edges red, the
    // phase green and stiff parts full blue.
    kFlutterPhaseStiffness,
    // R flutter, G sway, B phase, A 1: foliage shaders that take leaf
    // flutter from red, how far a branch bends from green and the phase
    // from blue.
    kFlutterSwayPhase,
};

struct WindLayoutInfo {
    WindLayout layout;
    const char* name;  // as the command line spells it
    const char* channels;
};

inline constexpr std::array<WindLayoutInfo, 3> kWindLayouts{{
    {WindLayout::kStandard, "standard", "R sway, G phase, B depth, A flutter"},
    {WindLayout::kFlutterPhaseStiffness, "flutter-phase-stiffness",
     "R flutter, G phase, B 1 - sway, A 1"},
    {WindLayout::kFlutterSwayPhase, "flutter-sway-phase", "R flutter, G sway, B phase, A 1"},
}};

// The layout of that name; none for another.
std::optional<WindLayout> windLayoutNamed(std::string_view name);

// "standard, flutter-phase-stiffness or flutter-sway-phase", for messages.
std::string windLayoutNames();

// The vertex colour of `c` in `layout`, each channel in [0, 1].
std::array<float, 4> windColour(const WindChannels& c, WindLayout layout);

}  // namespace vimble
