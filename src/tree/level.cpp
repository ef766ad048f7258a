#include "tree/level.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <type_traits>

#include "tree/numeric.h"

namespace vimble {

TLevel defaultLevel(long double deviation) {
    TLevel lv;
    ConstProfile(lv.StartAngleProfile, 100);
    ConstProfile(lv.AngleProfile, 100);
    ConstProfile(lv.DirProfile, 100);
    ConstProfile(lv.StartDirProfile, 200);
    ConstProfile(lv.LeafSizeProfile, 200);
    ConstProfile(lv.LeafDistProfile, 200);
    ConstProfile(lv.LeafDirProfile, 200);
    ConstProfile(lv.LeafAngleProfile, 140);
    LinProfile(lv.DiameterProfile, false);
    LinProfile(lv.LengthProfile, false);
    GaussProfile(lv.ChildProfile, deviation);
    LinProfile(lv.AngleNoiseProfile, true);
    LinProfile(lv.DirNoiseProfile, true);
    LinProfile(lv.LeafProfile, true);
    lv.LengthCuts = 10;
    lv.DiameterCuts = 6;
    lv.LeafType = 1;
    lv.MaxDiameter = 0.2;
    lv.Length = 5.0;
    lv.AngleNoise = 1.0;
    lv.DirNoise = 1.0;
    lv.DiameterNoise = 1.0;
    lv.LengthNoise = 5.0;
    lv.LeafSize = 0.1;
    lv.LeafDist = 0.05;
    lv.LeafDistNoise = 0.0;
    lv.AbsoluteAngle = false;
    lv.AbsoluteDir = false;
    lv.ChildMin = 8;
    lv.ChildMax = 10;
    lv.LeafNumber = 0;
    lv.StartAngleNoise = 0.0;
    return lv;
}

namespace {

template <class T>
void putLittleEndian(uint8_t* out, T value) {
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <class T>
T getLittleEndian(const uint8_t* in) {
    std::make_unsigned_t<T> bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<std::make_unsigned_t<T>>(bits |
                                                    (std::make_unsigned_t<T>(in[i]) << (8 * i)));
    return static_cast<T>(bits);
}

class ImageWriter {
  public:
    explicit ImageWriter(uint8_t* out) : out_(out) {}
    void operator()(const char*, const TProfile& p) {
        writeProfileImage(p, out_);
        out_ += kProfileImageSize;
    }
    void operator()(const char*, int8_t v) { *out_++ = static_cast<uint8_t>(v); }
    void operator()(const char*, int16_t v) { put(v); }
    void operator()(const char*, double v) { put(std::bit_cast<uint64_t>(v)); }
    void operator()(const char*, bool v) { *out_++ = v ? 1 : 0; }
    void operator()(const char*, const LinkSlot& v) { put(v.raw); }
    const uint8_t* position() const { return out_; }

  private:
    template <class T>
    void put(T v) {
        putLittleEndian(out_, v);
        out_ += sizeof(T);
    }
    uint8_t* out_;
};

class ImageReader {
  public:
    explicit ImageReader(const uint8_t* in) : in_(in) {}
    void operator()(const char*, TProfile& p) {
        p = readProfileImage(in_);
        in_ += kProfileImageSize;
    }
    void operator()(const char*, int8_t& v) { v = static_cast<int8_t>(*in_++); }
    void operator()(const char*, int16_t& v) { v = get<int16_t>(); }
    void operator()(const char*, double& v) { v = std::bit_cast<double>(get<uint64_t>()); }
    void operator()(const char*, bool& v) { v = *in_++ != 0; }
    void operator()(const char*, LinkSlot& v) { v.raw = get<uint32_t>(); }
    const uint8_t* position() const { return in_; }

  private:
    template <class T>
    T get() {
        T v = getLittleEndian<T>(in_);
        in_ += sizeof(T);
        return v;
    }
    const uint8_t* in_;
};

}  // namespace

void writeLevelImage(const TLevel& level, std::span<uint8_t, kLevelImageSize> out) {
    ImageWriter writer(out.data());
    visitLevelFields(level, writer);
    assert(writer.position() == out.data() + kLevelImageSize);
}

TLevel readLevelImage(std::span<const uint8_t, kLevelImageSize> in) {
    TLevel level;
    ImageReader reader(in.data());
    visitLevelFields(level, reader);
    assert(reader.position() == in.data() + kLevelImageSize);
    return level;
}

bool hasUserLeafBlock(const TLevel& level1) {
    for (std::size_t i = 0; i < kUserLeafSignature.size(); ++i)
        if (level1.LengthProfile.values[i] != kUserLeafSignature[i])
            return false;
    return true;
}

void writeUserLeafBlock(TLevel& level1, const TLeafShape& leaf) {
    assert(leaf.LastPoint < kLeafSlots);
    // Convert everything first so that a coordinate that does not fit a byte
    // leaves the level as it was.
    std::array<uint8_t, 2 * kLeafSlots> bytes{};
    for (int i = 0; i <= leaf.LastPoint; ++i) {
        bytes[2 * i] = narrow<uint8_t>(roundToInt64(leaf.X[i] * 50) + 50);
        bytes[2 * i + 1] = narrow<uint8_t>(roundToInt64(leaf.Y[i] * 50) + 50);
    }
    auto& cells = level1.LengthProfile.values;
    for (std::size_t i = 0; i < kUserLeafSignature.size(); ++i)
        cells[i] = kUserLeafSignature[i];
    cells[4] = leaf.LastPoint;
    for (int i = 0; i <= 2 * leaf.LastPoint + 1; ++i)
        cells[5 + i] = bytes[i];
}

bool readUserLeafBlock(const TLevel& level1, TLeafShape& leaf) {
    assert(hasUserLeafBlock(level1));
    const auto& cells = level1.LengthProfile.values;
    const uint8_t n = cells[4];
    if (n >= kLeafSlots)
        return false;
    leaf.LastPoint = n;
    for (int i = 0; i <= n; ++i) {
        leaf.X[i] = roundToReal48((cells[5 + 2 * i] - 50) / 50.0L);
        leaf.Y[i] = roundToReal48((cells[6 + 2 * i] - 50) / 50.0L);
    }
    return true;
}

uint8_t trunkLengthCell(const TLevel& level1, int cell) {
    assert(cell >= 0 && cell < kProfileCells);
    const auto& cells = level1.LengthProfile.values;
    if (!hasUserLeafBlock(level1))
        return cells[static_cast<std::size_t>(cell)];
    // A stored N beyond the leaf's seven points still leaves at most the
    // seven points' cells to the block.
    const int last_point = std::min<int>(cells[4], kLeafSlots - 1);
    const int first_free = 7 + 2 * last_point;
    if (cell >= first_free)
        return cells[static_cast<std::size_t>(cell)];
    // The block overwrote the profile's start and the file keeps no copy of
    // it. Level 1's length graph is never shown, so its profile is the
    // falling line Add made, or a line drawn on a level that became level 1
    // when the one before it was deleted. The straight line that fits the
    // cells after the block best gives those cells back exactly for the
    // generated lines and constants, whatever N is, and the nearest straight
    // continuation of a drawn profile; the value of the one cell after the
    // block would give the falling line's 162 instead of 200 at cell 0.
    const int count = kProfileCells - first_free;
    double mean_x = 0;
    double mean_y = 0;
    for (int i = first_free; i < kProfileCells; ++i) {
        mean_x += i;
        mean_y += cells[static_cast<std::size_t>(i)];
    }
    mean_x /= count;
    mean_y /= count;
    double sxy = 0;
    double sxx = 0;
    for (int i = first_free; i < kProfileCells; ++i) {
        sxy += (i - mean_x) * (cells[static_cast<std::size_t>(i)] - mean_y);
        sxx += (i - mean_x) * (i - mean_x);
    }
    const double value = mean_y + sxy / sxx * (cell - mean_x);
    // Generators and the editor write 0..200, so a drawn start lies there.
    return static_cast<uint8_t>(std::clamp<int64_t>(roundToInt64(value), 0, 200));
}

}  // namespace vimble
