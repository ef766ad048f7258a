// The wind numbers as a vertex colour: each layout puts each number where
// its shaders read it, and the 8- and 16-bit forms round as glTF reads them
// back.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "export/wind/wind_layout.h"

namespace vimble {
namespace {

TEST(WindLayout, EachLayoutPutsEachNumberInItsChannel) {
    const WindChannels c{0.25f, 0.5f, 0.75f, 0.125f};
    struct Case {
        WindLayout layout;
        std::array<float, 4> rgba;
    };
    for (const Case& k : {Case{WindLayout::kStandard, {0.25f, 0.5f, 0.75f, 0.125f}},
                          Case{WindLayout::kFlutterPhaseStiffness, {0.125f, 0.5f, 0.75f, 1.0f}},
                          Case{WindLayout::kFlutterSwayPhase, {0.125f, 0.25f, 0.5f, 1.0f}}})
        EXPECT_EQ(windColour(c, k.layout), k.rgba) << static_cast<int>(k.layout);
    // Stiffness is the opposite of sway: the trunk's foot is fully stiff.
    EXPECT_EQ(windColour(WindChannels{}, WindLayout::kFlutterPhaseStiffness)[2], 1.0f);
}

TEST(WindLayout, LayoutsGoByTheirNames) {
    for (const WindLayoutInfo& info : kWindLayouts)
        EXPECT_EQ(windLayoutNamed(info.name), info.layout) << info.name;
    EXPECT_FALSE(windLayoutNamed("Standard"));
    EXPECT_FALSE(windLayoutNamed(""));
    EXPECT_EQ(windLayoutNames(), "standard, flutter-phase-stiffness or flutter-sway-phase");
}

TEST(WindLayout, NormalizedIntegersRoundToNearestAndClamp) {
    struct Case {
        float value;
        uint8_t u8;
        uint16_t u16;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& k : {Case{0.0f, 0, 0}, Case{1.0f, 255, 65535}, Case{0.5f, 128, 32768},
                          Case{1.0f / 255, 1, 257}, Case{0.4f / 255, 0, 103}, Case{-0.5f, 0, 0},
                          Case{1.5f, 255, 65535}, Case{nan, 0, 0}}) {
        EXPECT_EQ(toUnorm8(k.value), k.u8) << k.value;
        EXPECT_EQ(toUnorm16(k.value), k.u16) << k.value;
    }
}

}  // namespace
}  // namespace vimble
