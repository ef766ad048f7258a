#pragma once
// The record of one branch level: fourteen profiles and the level's numbers.
// Its stored image is 1523 bytes, packed and little-endian; the image is
// written and read field by field in the order of visitLevelFields.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tree/leaf_shape.h"
#include "tree/profile.h"

namespace vimble {

inline constexpr std::size_t kLevelImageSize = 1523;
using LevelImage = std::array<uint8_t, kLevelImageSize>;

// The 4 link bytes of the stored record. They carry no meaning: a reader
// clears them and new levels hold 0, so saved files hold 0 there.
struct LinkSlot {
    uint32_t raw = 0;
    friend bool operator==(const LinkSlot&, const LinkSlot&) = default;
};

struct TLevel {
    TProfile DiameterProfile;
    TProfile LengthProfile;
    TProfile StartAngleProfile;
    TProfile AngleProfile;
    TProfile AngleNoiseProfile;
    TProfile StartDirProfile;
    TProfile DirProfile;
    TProfile DirNoiseProfile;
    TProfile ChildProfile;
    TProfile LeafSizeProfile;
    TProfile LeafDistProfile;
    TProfile LeafAngleProfile;
    TProfile LeafDirProfile;
    TProfile LeafProfile;
    int8_t LengthCuts = 0;
    int8_t DiameterCuts = 0;
    int8_t LeafType = 0;
    double MaxDiameter = 0;
    double Length = 0;
    double AngleNoise = 0;
    double DirNoise = 0;
    double DiameterNoise = 0;
    double LengthNoise = 0;
    double LeafSize = 0;
    double LeafDist = 0;
    double LeafDistNoise = 0;
    bool AbsoluteAngle = false;
    bool AbsoluteDir = false;
    int16_t ChildMin = 0;
    int16_t ChildMax = 0;
    int16_t LeafNumber = 0;
    LinkSlot Next;
    double StartAngleNoise = 0;

    friend bool operator==(const TLevel&, const TLevel&) = default;
};

// Calls v(name, field) for every field in stored order. The field types are
// TProfile, int8_t, int16_t, double, bool and LinkSlot (for "Next").
// One table serves the stored image, the JSON form and the property pages.
template <class Level, class Visitor>
void visitLevelFields(Level& lv, Visitor&& v) {
    v("DiameterProfile", lv.DiameterProfile);
    v("LengthProfile", lv.LengthProfile);
    v("StartAngleProfile", lv.StartAngleProfile);
    v("AngleProfile", lv.AngleProfile);
    v("AngleNoiseProfile", lv.AngleNoiseProfile);
    v("StartDirProfile", lv.StartDirProfile);
    v("DirProfile", lv.DirProfile);
    v("DirNoiseProfile", lv.DirNoiseProfile);
    v("ChildProfile", lv.ChildProfile);
    v("LeafSizeProfile", lv.LeafSizeProfile);
    v("LeafDistProfile", lv.LeafDistProfile);
    v("LeafAngleProfile", lv.LeafAngleProfile);
    v("LeafDirProfile", lv.LeafDirProfile);
    v("LeafProfile", lv.LeafProfile);
    v("LengthCuts", lv.LengthCuts);
    v("DiameterCuts", lv.DiameterCuts);
    v("LeafType", lv.LeafType);
    v("MaxDiameter", lv.MaxDiameter);
    v("Length", lv.Length);
    v("AngleNoise", lv.AngleNoise);
    v("DirNoise", lv.DirNoise);
    v("DiameterNoise", lv.DiameterNoise);
    v("LengthNoise", lv.LengthNoise);
    v("LeafSize", lv.LeafSize);
    v("LeafDist", lv.LeafDist);
    v("LeafDistNoise", lv.LeafDistNoise);
    v("AbsoluteAngle", lv.AbsoluteAngle);
    v("AbsoluteDir", lv.AbsoluteDir);
    v("ChildMin", lv.ChildMin);
    v("ChildMax", lv.ChildMax);
    v("LeafNumber", lv.LeafNumber);
    v("Next", lv.Next);
    v("StartAngleNoise", lv.StartAngleNoise);
}

// The level that Add puts into an empty list (Deviation shapes ChildProfile).
TLevel defaultLevel(long double deviation);

void writeLevelImage(const TLevel& level, std::span<uint8_t, kLevelImageSize> out);
TLevel readLevelImage(std::span<const uint8_t, kLevelImageSize> in);

// The user leaf is kept in cells 0..18 of level 1's LengthProfile: the
// signature 3, 1, 4, 5, then N, then N + 1 points as x*50+50, y*50+50.
inline constexpr std::array<uint8_t, 4> kUserLeafSignature{3, 1, 4, 5};
bool hasUserLeafBlock(const TLevel& level1);
// Stores the user leaf into level 1 (throws "Range check error" when a
// coordinate does not fit a byte, leaving the level unchanged).
void writeUserLeafBlock(TLevel& level1, const TLeafShape& leaf);
// Reads the block into the user leaf: LastPoint and slots 0..N, later slots
// untouched. Returns false, changing nothing, when N is above 6.
bool readUserLeafBlock(const TLevel& level1, TLeafShape& leaf);
// Cell `cell` of level 1's LengthProfile as the trunk's length reads it: the
// stored value, except inside a user-leaf block, whose bytes are the leaf
// and not a length.
uint8_t trunkLengthCell(const TLevel& level1, int cell);

}  // namespace vimble
