#pragma once
// A profile: 100 cells that say how one property changes along a branch, or
// along the parent on which a level's branches start, plus a 16-bit sum that
// is only meaningful right after ProfileSum recomputes it. The generators and
// post-processors below write the 100 values and leave the sum alone.

#include <array>
#include <cstdint>

namespace vimble {

inline constexpr int kProfileCells = 100;
inline constexpr int kProfileImageSize = 102;

struct TProfile {
    std::array<uint8_t, kProfileCells> values{};
    int16_t sum = 0;

    friend bool operator==(const TProfile&, const TProfile&) = default;
};

// The profile editor's parameters, remembered between runs in the settings
// file. Deviation is held as a 6-byte real.
struct GeneratorSettings {
    long double Deviation;  // set to the 6-byte value of 0.3 by the constructor
    int16_t Quants = 10;
    int16_t Average = 10;
    uint8_t Constant = 100;

    GeneratorSettings();
};

// Bell curve peaking at cell 50. D = 0 leaves the profile unchanged.
void GaussProfile(TProfile& profile, long double deviation);
// Straight line 0 -> 200 (rising) or 200 -> 0 (falling).
void LinProfile(TProfile& profile, bool rising);
void ConstProfile(TProfile& profile, uint8_t v);
// Keeps q evenly spaced cells, zeroes the others. q <= 0 leaves it unchanged.
void QuantizeProfile(TProfile& profile, int16_t q);
// Mean over the cells within r of each cell. r < 1 leaves it unchanged.
void AverageProfile(TProfile& profile, int16_t r);

// Stored image: 100 bytes, then the sum little-endian.
void writeProfileImage(const TProfile& profile, uint8_t* out);
TProfile readProfileImage(const uint8_t* in);

}  // namespace vimble
