#pragma once
// The pieces of the grown tree: points and straight segments.

#include <cstdint>

namespace vimble {

struct TPoint3D {
    double X = 0;
    double Y = 0;
    double Z = 0;
    friend bool operator==(const TPoint3D&, const TPoint3D&) = default;
};

inline constexpr int32_t kNoSegment = -1;

struct TSegment {
    TPoint3D StartPoint;
    TPoint3D EndPoint;
    double Diameter = 0;
    int32_t Parent = kNoSegment;  // index of the parent branch's segment
    int16_t Level = 0;            // 0-based level index; -1 for the root stub
    int16_t Position = 0;         // profile cell 0..99 at which it was made
    int16_t BranchNumber = 0;
};

}  // namespace vimble
