#include "plant_input.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "fuzz_check.h"
#include "tree/error.h"
#include "tree/profile.h"

namespace vimble::fuzz {

namespace {

constexpr int kMaxLevels = 4;

// The growth's child count is round(drawn * length / |base + 1E-5|), where
// length = |(1 + (r - 0.5) * LengthNoise / 50) * base| and base is a
// LengthProfile cell times Length / 200. With |LengthNoise| <= 100 the noise
// factor stays within [0, 2]; a base of 0 or more keeps the divisor at or
// above the base, and a negative base of at least 2E-5 keeps it at or above
// half the base. So length / divisor <= 4, and a branch has at most
// 4 * max(ChildMin, ChildMax) + 1 children. A cell is at least 1 where the
// base is not 0, hence the least negative Length of 200 * 2E-5.
constexpr double kMaxLengthNoise = 100;
constexpr double kLeastNegativeLength = -4e-3;
constexpr uint64_t kChildRatio = 4;

// A branch is at most 2 * 255 / 200 = 2.55 times its level's Length long
// (the noise factor times the largest profile cell), and it gets LeafNumber
// leaves per Length, spread over its segments: at most 2.55 * LeafNumber,
// plus one for each segment's rounding. It can hold no more than 32767.
constexpr double kLeafRatio = 2.6;
constexpr uint64_t kMaxBranchLeaves = 32767;
constexpr uint64_t kMaxLeafPoints = kLeafSlots;

// Beyond this the bounds are "far too many" and stop growing, so that the
// products cannot overflow.
constexpr uint64_t kSaturated = uint64_t{1} << 50;

class ByteSource {
  public:
    explicit ByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool empty() const { return at_ >= bytes_.size(); }
    uint8_t byte() { return empty() ? 0 : bytes_[at_++]; }
    template <class T>
    T little() {
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits = static_cast<std::make_unsigned_t<T>>(bits | std::make_unsigned_t<T>(byte())
                                                                   << (8 * i));
        return static_cast<T>(bits);
    }

  private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

constexpr std::array<double, 16> kSpecialReals{
    0.0,
    -0.0,
    1.0,
    -1.0,
    100.0,
    1e-5,
    32767.5,
    -32768.5,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::min(),
    1e300,
    -1e300,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
};

double realOf(ByteSource& in) {
    const uint8_t kind = in.byte();
    if (kind < kSpecialReals.size())
        return kSpecialReals[kind];
    if (kind < 128)
        return (kind - 80) / 8.0;
    return std::bit_cast<double>(in.little<uint64_t>());
}

void editProfile(TProfile& profile, ByteSource& in) {
    const uint8_t op = in.byte();
    const uint8_t a = in.byte();
    const uint8_t b = in.byte();
    const uint8_t c = in.byte();
    const auto wide = static_cast<int16_t>(a | b << 8);
    try {
        switch (op % 7) {
            case 0:
                profile.values[a % kProfileCells] = b;
                break;
            case 1: {
                const int lo = std::min(a % kProfileCells, b % kProfileCells);
                const int hi = std::max(a % kProfileCells, b % kProfileCells);
                std::fill(profile.values.begin() + lo, profile.values.begin() + hi + 1, c);
                break;
            }
            case 2:
                GaussProfile(profile, static_cast<int8_t>(c) / 50.0L);
                break;
            case 3:
                LinProfile(profile, (c & 1) != 0);
                break;
            case 4:
                ConstProfile(profile, c);
                break;
            case 5:
                QuantizeProfile(profile, wide);
                break;
            default:
                AverageProfile(profile, wide);
                break;
        }
    } catch (const Error& e) {
        checkErrorText(e);
    }
}

void editField(TProfile& field, ByteSource& in) {
    editProfile(field, in);
}
void editField(int8_t& field, ByteSource& in) {
    field = static_cast<int8_t>(in.byte());
}
void editField(int16_t& field, ByteSource& in) {
    field = in.little<int16_t>();
}
void editField(double& field, ByteSource& in) {
    field = realOf(in);
}
void editField(bool& field, ByteSource& in) {
    field = in.byte() != 0;
}
void editField(LinkSlot& field, ByteSource& in) {
    field.raw = in.little<uint32_t>();
}

int fieldCount() {
    TLevel level;
    int count = 0;
    visitLevelFields(level, [&count](const char*, auto&) { ++count; });
    return count;
}

// The signature, then a point count and 14 coordinate bytes as they come,
// so that invalid blocks (more than 7 points) are tried too.
void writeUserLeafBytes(TLevel& level, ByteSource& in) {
    auto& cells = level.LengthProfile.values;
    std::copy(kUserLeafSignature.begin(), kUserLeafSignature.end(), cells.begin());
    for (std::size_t i = kUserLeafSignature.size(); i < kUserLeafSignature.size() + 15; ++i)
        cells[i] = in.byte();
}

void editLevel(TLevel& level, int field, ByteSource& in) {
    int index = 0;
    visitLevelFields(level, [&](const char*, auto& value) {
        if (index++ == field)
            editField(value, in);
    });
    if (field == index)
        writeUserLeafBytes(level, in);
}

// Products and sums that stop at kSaturated instead of wrapping around.
uint64_t times(uint64_t a, uint64_t b) {
    return a != 0 && b > kSaturated / a ? kSaturated : std::min(a * b, kSaturated);
}
uint64_t plus(uint64_t a, uint64_t b) {
    return std::min(a + b, kSaturated);
}

uint64_t childBound(const TLevel& level) {
    const int most = std::max({0, int{level.ChildMin}, int{level.ChildMax}});
    return most == 0 ? 0 : kChildRatio * static_cast<uint64_t>(most) + 1;
}

uint64_t segmentsPerBranch(const TLevel& level) {
    // With c cuts the steps are 100 / (c + 1) from 0 to 99: at most c + 2
    // segments. A negative count fails at the second one.
    return static_cast<uint64_t>(std::max<int>(level.LengthCuts, 0)) + 2;
}

// Branches of each level at most, trunk first.
std::array<uint64_t, kMaxLevels> branchBounds(const LevelList& levels) {
    std::array<uint64_t, kMaxLevels> branches{};
    branches[0] = 1;
    for (int i = 1; i < levels.CountLevels(); ++i)
        branches[i] = times(branches[i - 1], childBound(levels[i - 1]));
    return branches;
}

uint64_t leavesPerBranch(const TLevel& level) {
    const double most = std::ceil(kLeafRatio * std::max<int>(level.LeafNumber, 0));
    return std::min(static_cast<uint64_t>(most) + segmentsPerBranch(level) + 1, kMaxBranchLeaves);
}

// Halves one field of the level whose share size_of(i) is largest, among
// the first `count` levels.
template <class SizeOf, class Halve>
void halveLargest(LevelList& levels, int count, SizeOf size_of, Halve halve) {
    int largest = 0;
    for (int i = 1; i < count; ++i)
        if (size_of(i) > size_of(largest))
            largest = i;
    halve(levels[largest]);
}

}  // namespace

std::size_t segmentBound(const LevelList& levels) {
    fuzzCheck(levels.CountLevels() <= kMaxLevels, "more levels than the bound knows");
    const auto branches = branchBounds(levels);
    uint64_t total = 1;  // the root stub
    for (int i = 0; i < levels.CountLevels(); ++i)
        total = plus(total, times(branches[i], segmentsPerBranch(levels[i])));
    return total;
}

std::size_t woodVertexBound(const LevelList& levels) {
    const auto branches = branchBounds(levels);
    uint64_t total = 0;
    for (int i = 0; i < levels.CountLevels(); ++i) {
        const auto sides = static_cast<uint64_t>(std::max<int>(levels[i].DiameterCuts, 0));
        total = plus(total, times(times(branches[i], segmentsPerBranch(levels[i])), sides));
    }
    return total;
}

std::size_t leafVertexBound(const LevelList& levels) {
    const auto branches = branchBounds(levels);
    uint64_t total = 0;
    for (int i = 0; i < levels.CountLevels(); ++i)
        if (levels[i].LeafNumber > 0)
            total = plus(total, times(branches[i], leavesPerBranch(levels[i])));
    return times(total, kMaxLeafPoints);
}

void boundDescription(LevelList& levels) {
    for (int i = 0; i < levels.CountLevels(); ++i) {
        TLevel& level = levels[i];
        // Clamping keeps a NaN, which growth must refuse on its own.
        if (std::fabs(level.LengthNoise) > kMaxLengthNoise)
            level.LengthNoise = std::copysign(kMaxLengthNoise, level.LengthNoise);
        if (level.Length < 0 && level.Length > kLeastNegativeLength)
            level.Length = kLeastNegativeLength;
    }
    // Only levels with a next level have children that count.
    const int parents = levels.CountLevels() - 1;
    while (segmentBound(levels) > kSegmentBudget)
        halveLargest(
            levels, parents, [&](int i) { return childBound(levels[i]); },
            [](TLevel& level) {
                level.ChildMin = static_cast<int16_t>(level.ChildMin / 2);
                level.ChildMax = static_cast<int16_t>(level.ChildMax / 2);
            });
    // From here on the branch counts stay; the level that adds the most
    // vertices gives way first.
    const auto branches = branchBounds(levels);
    while (woodVertexBound(levels) > kVertexBudget)
        halveLargest(
            levels, levels.CountLevels(),
            [&](int i) {
                const auto sides = static_cast<uint64_t>(std::max<int>(levels[i].DiameterCuts, 0));
                return times(times(branches[i], segmentsPerBranch(levels[i])), sides);
            },
            [](TLevel& level) {
                level.DiameterCuts = static_cast<int8_t>(level.DiameterCuts / 2);
            });
    while (leafVertexBound(levels) > kVertexBudget)
        halveLargest(
            levels, levels.CountLevels(),
            [&](int i) {
                return levels[i].LeafNumber > 0 ? times(branches[i], leavesPerBranch(levels[i]))
                                                : 0;
            },
            [](TLevel& level) { level.LeafNumber = static_cast<int16_t>(level.LeafNumber / 2); });
}

PlantInput decodePlantInput(std::span<const uint8_t> bytes) {
    ByteSource in(bytes);
    PlantInput input;
    input.seed = in.little<uint64_t>();
    const int count = 1 + in.byte() % kMaxLevels;
    const GeneratorSettings generators;
    for (int i = 0; i < count; ++i)
        input.levels.AddLevel(generators.Deviation);

    static const int kFields = fieldCount();
    while (!in.empty()) {
        const int level = in.byte() % count;
        const int field = in.byte() % (kFields + 1);
        editLevel(input.levels[level], field, in);
    }
    boundDescription(input.levels);
    return input;
}

}  // namespace vimble::fuzz
