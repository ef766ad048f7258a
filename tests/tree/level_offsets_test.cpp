// The stored record field by field: every field holds a value of its own, and
// its bytes must sit at the field's offset, little-endian, in both directions.
// A swapped pair of fields, a wrong width or a missing field fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tree/level.h"

namespace vimble {
namespace {

using Bytes = std::vector<uint8_t>;

template <class T>
Bytes littleEndian(T value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    Bytes out;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return out;
}

// A profile whose cells all hold `fill` except cell 0 (fill + 1), so the
// first byte tells a profile's start from its middle, and whose sum word is
// `sum`.
TProfile markedProfile(uint8_t fill, int16_t sum) {
    TProfile p;
    p.values.fill(fill);
    p.values[0] = static_cast<uint8_t>(fill + 1);
    p.sum = sum;
    return p;
}

Bytes profileBytes(uint8_t fill, int16_t sum) {
    Bytes out(kProfileCells, fill);
    out[0] = static_cast<uint8_t>(fill + 1);
    for (uint8_t b : littleEndian(sum))
        out.push_back(b);
    return out;
}

struct Field {
    const char* name;
    std::size_t offset;
    std::size_t width;
    Bytes bytes;
};

// The stored layout, written out from the record's table and not from the
// code: name, offset, width and the bytes of the value markedLevel() puts
// there.
std::vector<Field> storedLayout() {
    return {
        {"DiameterProfile", 0, 102, profileBytes(10, 0x0A01)},
        {"LengthProfile", 102, 102, profileBytes(20, 0x1402)},
        {"StartAngleProfile", 204, 102, profileBytes(30, 0x1E03)},
        {"AngleProfile", 306, 102, profileBytes(40, 0x2804)},
        {"AngleNoiseProfile", 408, 102, profileBytes(50, 0x3205)},
        {"StartDirProfile", 510, 102, profileBytes(60, 0x3C06)},
        {"DirProfile", 612, 102, profileBytes(70, 0x4607)},
        {"DirNoiseProfile", 714, 102, profileBytes(80, 0x5008)},
        {"ChildProfile", 816, 102, profileBytes(90, 0x5A09)},
        {"LeafSizeProfile", 918, 102, profileBytes(100, 0x640A)},
        {"LeafDistProfile", 1020, 102, profileBytes(110, 0x6E0B)},
        {"LeafAngleProfile", 1122, 102, profileBytes(120, 0x780C)},
        {"LeafDirProfile", 1224, 102, profileBytes(130, 0x820D)},
        {"LeafProfile", 1326, 102, profileBytes(140, -2)},
        {"LengthCuts", 1428, 1, {0x85}},  // -123
        {"DiameterCuts", 1429, 1, {0x07}},
        {"LeafType", 1430, 1, {0x09}},
        {"MaxDiameter", 1431, 8, littleEndian(0.125)},
        {"Length", 1439, 8, littleEndian(-7.5)},
        {"AngleNoise", 1447, 8, littleEndian(1e-300)},
        {"DirNoise", 1455, 8, littleEndian(3.0e10)},
        {"DiameterNoise", 1463, 8, littleEndian(0.1)},
        {"LengthNoise", 1471, 8, littleEndian(-0.0)},
        {"LeafSize", 1479, 8, littleEndian(2.0 / 3)},
        {"LeafDist", 1487, 8, littleEndian(1024.0)},
        {"LeafDistNoise", 1495, 8, littleEndian(-33.25)},
        {"AbsoluteAngle", 1503, 1, {0x01}},  // true and false, so a swap shows
        {"AbsoluteDir", 1504, 1, {0x00}},
        {"ChildMin", 1505, 2, {0x34, 0x12}},
        {"ChildMax", 1507, 2, {0xFE, 0xFF}},    // -2
        {"LeafNumber", 1509, 2, {0x00, 0x80}},  // -32768
        {"Next", 1511, 4, {0x44, 0x33, 0x22, 0x11}},
        {"StartAngleNoise", 1515, 8, littleEndian(9.75)},
    };
}

TLevel markedLevel() {
    TLevel lv;
    lv.DiameterProfile = markedProfile(10, 0x0A01);
    lv.LengthProfile = markedProfile(20, 0x1402);
    lv.StartAngleProfile = markedProfile(30, 0x1E03);
    lv.AngleProfile = markedProfile(40, 0x2804);
    lv.AngleNoiseProfile = markedProfile(50, 0x3205);
    lv.StartDirProfile = markedProfile(60, 0x3C06);
    lv.DirProfile = markedProfile(70, 0x4607);
    lv.DirNoiseProfile = markedProfile(80, 0x5008);
    lv.ChildProfile = markedProfile(90, 0x5A09);
    lv.LeafSizeProfile = markedProfile(100, 0x640A);
    lv.LeafDistProfile = markedProfile(110, 0x6E0B);
    lv.LeafAngleProfile = markedProfile(120, 0x780C);
    lv.LeafDirProfile = markedProfile(130, 0x820D);
    lv.LeafProfile = markedProfile(140, -2);
    lv.LengthCuts = -123;
    lv.DiameterCuts = 7;
    lv.LeafType = 9;
    lv.MaxDiameter = 0.125;
    lv.Length = -7.5;
    lv.AngleNoise = 1e-300;
    lv.DirNoise = 3.0e10;
    lv.DiameterNoise = 0.1;
    lv.LengthNoise = -0.0;
    lv.LeafSize = 2.0 / 3;
    lv.LeafDist = 1024.0;
    lv.LeafDistNoise = -33.25;
    lv.AbsoluteAngle = true;
    lv.AbsoluteDir = false;
    lv.ChildMin = 0x1234;
    lv.ChildMax = -2;
    lv.LeafNumber = -32768;
    lv.Next.raw = 0x11223344;
    lv.StartAngleNoise = 9.75;
    return lv;
}

TEST(LevelOffsets, TheTableCoversTheRecordInTheFieldOrder) {
    const std::vector<Field> layout = storedLayout();
    std::size_t end = 0;
    for (const Field& f : layout) {
        EXPECT_EQ(f.offset, end) << f.name << " does not follow the field before it";
        EXPECT_EQ(f.bytes.size(), f.width) << f.name;
        end = f.offset + f.width;
    }
    EXPECT_EQ(end, kLevelImageSize);

    // The field names are also the keys of the JSON form and the rows of the
    // property pages, in this order.
    std::vector<std::string> visited;
    TLevel lv;
    visitLevelFields(lv, [&](const char* name, auto&) { visited.emplace_back(name); });
    ASSERT_EQ(visited.size(), layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i)
        EXPECT_EQ(visited[i], layout[i].name) << "field " << i;
}

TEST(LevelOffsets, EveryFieldIsWrittenAtItsOffset) {
    LevelImage image;
    image.fill(0xEE);  // a byte the writer leaves behind would show
    writeLevelImage(markedLevel(), image);
    for (const Field& f : storedLayout()) {
        const Bytes got(image.begin() + static_cast<std::ptrdiff_t>(f.offset),
                        image.begin() + static_cast<std::ptrdiff_t>(f.offset + f.width));
        EXPECT_EQ(got, f.bytes) << f.name << " at offset " << f.offset;
    }
}

TEST(LevelOffsets, EveryFieldIsReadFromItsOffset) {
    LevelImage image{};
    for (const Field& f : storedLayout())
        std::copy(f.bytes.begin(), f.bytes.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(f.offset));
    const TLevel read = readLevelImage(image);
    EXPECT_EQ(read, markedLevel());
    // -0.0 equals 0.0; its sign must survive too.
    EXPECT_TRUE(std::signbit(read.LengthNoise));

    // The writer is pinned above, so writing the record back names the field
    // that was read from the wrong place.
    LevelImage again{};
    writeLevelImage(read, again);
    for (const Field& f : storedLayout())
        EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.end(),
                               again.begin() + static_cast<std::ptrdiff_t>(f.offset)))
            << f.name << " was not read from offset " << f.offset;
}

}  // namespace
}  // namespace vimble
