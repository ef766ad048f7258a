#pragma once
// Leaf outlines: nine built-in shapes and the user leaf (entry 9). The user
// leaf travels in property files inside level 1's length profile, so the
// table lives beside the level record.

#include <array>
#include <cstdint>

namespace vimble {

inline constexpr int kLeafSlots = 7;
inline constexpr int kLeafTypeCount = 10;
inline constexpr int kUserLeaf = 9;

struct TLeafShape {
    // Coordinates are 6-byte reals (held rounded in long double).
    std::array<long double, kLeafSlots> X{};
    std::array<long double, kLeafSlots> Y{};
    uint8_t LastPoint = 0;  // the outline has LastPoint + 1 points

    friend bool operator==(const TLeafShape&, const TLeafShape&) = default;
};

using LeafShapes = std::array<TLeafShape, kLeafTypeCount>;

// Names of the leaf type list, in table order.
extern const std::array<const char*, kLeafTypeCount> kLeafTypeNames;

// Fills entries 0..8 with the built-in outlines and entry 9 with one point (0, 0).
void InitLeafShapes(LeafShapes& shapes);

}  // namespace vimble
