/*
 * Pins the default level, the byte image a level is stored as, and the user leaf that can be
 * packed into the first cells of LengthProfile. The image tests write a level, inspect single
 * bytes and read it back. The leaf tests do the same with a TLeafShape, and also check that a
 * refused read or write changes nothing.
 */
#include "tree/level.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "tree/numeric.h"

namespace vimble {
namespace {

TEST(Level, DefaultsOfTheFirstLevel) {
    const TLevel lv = defaultLevel(GeneratorSettings().Deviation);
    EXPECT_EQ(lv.DiameterProfile.values[0], 200);
    // The falling line is the rising one taken from 200: at cell 50 that is 200 - 101 = 99.
    EXPECT_EQ(lv.DiameterProfile.values[50], 99);
    EXPECT_EQ(lv.DiameterProfile.values[99], 0);
    EXPECT_EQ(lv.LengthProfile.values, lv.DiameterProfile.values);
    EXPECT_EQ(lv.AngleNoiseProfile.values[99], 200);
    EXPECT_EQ(lv.ChildProfile.values[50], 199);
    for (uint8_t v : lv.LeafAngleProfile.values)
        EXPECT_EQ(v, 140);
    EXPECT_EQ(lv.LengthCuts, 10);
    EXPECT_EQ(lv.DiameterCuts, 6);
    EXPECT_EQ(lv.LeafType, 1);
    EXPECT_EQ(lv.ChildMin, 8);
    EXPECT_EQ(lv.ChildMax, 10);
    EXPECT_EQ(lv.MaxDiameter, 0.2);
    EXPECT_EQ(lv.Length, 5.0);
    EXPECT_EQ(lv.LengthNoise, 5.0);
    EXPECT_EQ(lv.LeafNumber, 0);
}

// Every field gets a distinct value; the bytes must land at the stored
// offsets, little-endian, whatever the host's layout.
TEST(Level, ImageLayoutIsFixed) {
    TLevel lv{};
    lv.LeafProfile.values[0] = 0xAB;
    lv.LeafProfile.sum = 0x1234;
    lv.LengthCuts = -2;
    lv.DiameterCuts = 6;
    lv.LeafType = 9;
    lv.MaxDiameter = 0.2;
    lv.StartAngleNoise = -1.5;
    lv.AbsoluteAngle = true;
    lv.ChildMin = -300;
    lv.ChildMax = 0x0102;
    lv.LeafNumber = 7;
    LevelImage image{};
    writeLevelImage(lv, image);

    // Joins the eight bytes by shifting, lowest first, so the check does not depend on the host's
    // byte order or on an aligned offset.
    auto double_at = [&](std::size_t offset) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint64_t{image[offset + i]} << (8 * i);
        return std::bit_cast<double>(bits);
    };
    // Thirteen profiles of 102 bytes come first, 13 * 102 = 1326. The sum word follows the 100
    // cells, at 1426.
    EXPECT_EQ(image[1326], 0xAB);
    EXPECT_EQ(image[1426], 0x34);
    EXPECT_EQ(image[1427], 0x12);
    EXPECT_EQ(image[1428], 0xFE);
    EXPECT_EQ(image[1429], 6);
    EXPECT_EQ(image[1430], 9);
    EXPECT_EQ(double_at(1431), 0.2);
    EXPECT_EQ(image[1503], 1);
    EXPECT_EQ(image[1504], 0);
    EXPECT_EQ(image[1505], 0xD4);  // -300 = 0xFED4
    EXPECT_EQ(image[1506], 0xFE);
    EXPECT_EQ(image[1507], 0x02);
    EXPECT_EQ(image[1508], 0x01);
    EXPECT_EQ(image[1509], 7);
    EXPECT_EQ(double_at(1515), -1.5);

    EXPECT_EQ(readLevelImage(image), lv);
}

TEST(Level, ImageRoundTripsTheDefaults) {
    const TLevel lv = defaultLevel(0.3L);
    LevelImage image{};
    writeLevelImage(lv, image);
    EXPECT_EQ(readLevelImage(image), lv);
    // Any non-zero byte reads as true.
    image[1504] = 2;
    EXPECT_TRUE(readLevelImage(image).AbsoluteDir);
}

TEST(Level, UserLeafBlock) {
    TLevel lv = defaultLevel(0.3L);
    TLeafShape leaf;
    leaf.LastPoint = 2;
    leaf.X = {0, 0.5L, -0.5L};
    leaf.Y = {0, 1, 1};
    // Cell 20 lies beyond the eleven cells this block takes, so it must keep its old value.
    const uint8_t cell20 = lv.LengthProfile.values[20];
    writeUserLeafBlock(lv, leaf);
    // Four fixed cells, then LastPoint, then an X, Y pair for each point. A coordinate v is stored
    // as v * 50 + 50: 0.5 gives 75, -0.5 gives 25 and 1 gives 100.
    const uint8_t expected[] = {3, 1, 4, 5, 2, 50, 50, 75, 100, 25, 100};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(lv.LengthProfile.values[i], expected[i]) << i;
    EXPECT_EQ(lv.LengthProfile.values[20], cell20);
    ASSERT_TRUE(hasUserLeafBlock(lv));

    TLeafShape back;
    back.X[6] = 0.25L;  // slots after N keep their contents
    ASSERT_TRUE(readUserLeafBlock(lv, back));
    EXPECT_EQ(back.LastPoint, 2);
    EXPECT_EQ(back.X[1], 0.5L);
    EXPECT_EQ(back.Y[2], 1);
    EXPECT_EQ(back.X[2], -0.5L);
    EXPECT_EQ(back.X[6], 0.25L);

    // Cell 4 holds LastPoint. A shape has seven slots, so 6 is the largest index and 7 must be
    // refused before the caller's shape is touched.
    lv.LengthProfile.values[4] = 7;
    TLeafShape untouched = back;
    EXPECT_FALSE(readUserLeafBlock(lv, untouched));
    EXPECT_EQ(untouched, back);
}

TEST(Level, UserLeafOutsideAByteLeavesTheLevel) {
    TLevel lv = defaultLevel(0.3L);
    const TLevel before = lv;
    TLeafShape leaf;
    leaf.X[0] = 5;  // 5 * 50 + 50 = 300
    EXPECT_THROW(writeUserLeafBlock(lv, leaf), Error);
    // The level must come out whole: a block written up to the bad coordinate would leave a
    // damaged length profile behind.
    EXPECT_EQ(lv, before);
}

}  // namespace
}  // namespace vimble
