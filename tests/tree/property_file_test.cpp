/*
 * Tests saving a LevelList to a property file and loading it back, on real files in a temporary
 * folder. A file is the level images one after another, with no header, so its size alone gives
 * the number of levels. Loading replaces the caller's list, and may also replace the user leaf
 * shape when the first record carries a leaf block. The failure tests check both the error and the
 * state left behind: the old file after a refused save, and the list after a refused or partial
 * load.
 */
#include "tree/property_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder and initialised leaf shapes. Tests that count directory entries
// to find leftovers rely on the folder starting empty.
class PropertyFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vimble-props-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        InitLeafShapes(shapes_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    static void writeBytes(const std::string& p, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next call opens it.
        std::ofstream(p, std::ios::binary) << bytes;
    }

    fs::path dir_;
    LeafShapes shapes_{};
};

LevelList threeLevels() {
    LevelList list;
    for (int i = 0; i < 3; ++i) {
        list.AddLevel(0.3L);
        // Lengths of 5, 2.5 and about 1.67 make records that were swapped or read twice show up.
        list[i].Length = 5.0 / (i + 1);
    }
    return list;
}

TEST_F(PropertyFile, SaveAndLoadThreeLevels) {
    const LevelList saved = threeLevels();
    SaveProperties(path("tree.dat"), saved);
    EXPECT_EQ(fs::file_size(path("tree.dat")), 3 * kLevelImageSize);

    LevelList loaded;
    // The list starts with a selected level, so the test also shows that loading drops old records
    // and the selection instead of appending.
    loaded.AddLevel(0.3L);
    loaded.SelectLevel(0);
    const LeafShapes before = shapes_;
    const LoadReport report = LoadProperties(path("tree.dat"), loaded, shapes_);
    EXPECT_FALSE(report.warning);
    ASSERT_EQ(loaded.CountLevels(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded[i], saved[i]) << i;
    EXPECT_FALSE(loaded.currentIndex());
    EXPECT_EQ(shapes_, before);  // no user-leaf block, no change
}

TEST_F(PropertyFile, SaveReplacesTheFileAndRefusesAnEmptyList) {
    writeBytes(path("tree.dat"), "old contents");
    try {
        SaveProperties(path("tree.dat"), LevelList{});
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "No properties set.");
    }
    // The empty list has to be refused before the target is opened for writing, or the old
    // contents would be lost.
    EXPECT_EQ(readWholeFile(path("tree.dat")), "old contents");
    SaveProperties(path("tree.dat"), threeLevels());
    EXPECT_EQ(fs::file_size(path("tree.dat")), 3 * kLevelImageSize);
    // One entry means no temporary file was left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PropertyFile, AFailedSaveLeavesWhatWasThere) {
    // A folder of the target's name cannot be replaced by a file.
    fs::create_directory(path("taken.dat"));
    // With a file inside, the folder cannot be cleared away by removing it as an empty one.
    writeBytes(path("taken.dat/inside"), "x");
    EXPECT_THROW(SaveProperties(path("taken.dat"), threeLevels()), Error);
    EXPECT_TRUE(fs::is_directory(path("taken.dat")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    EXPECT_THROW(SaveProperties(path("no/such/folder.dat"), threeLevels()), Error);
}

TEST_F(PropertyFile, LoadsTheUserLeafFromTheFirstRecordOnly) {
    LevelList list = threeLevels();
    // Cell 4 gives LastPoint 2, and the pairs after it decode as (cell - 50) / 50: 75 becomes 0.5
    // and 25 becomes -0.5.
    const uint8_t block[] = {3, 1, 4, 5, 2, 50, 50, 75, 100, 25, 100};
    std::copy(std::begin(block), std::end(block), list[0].LengthProfile.values.begin());
    SaveProperties(path("leaf.dat"), list);
    LevelList loaded;
    LoadProperties(path("leaf.dat"), loaded, shapes_);
    const TLeafShape& leaf = shapes_[kUserLeaf];
    EXPECT_EQ(leaf.LastPoint, 2);
    EXPECT_EQ(leaf.X[0], 0);
    EXPECT_EQ(leaf.Y[0], 0);
    EXPECT_EQ(leaf.X[1], 0.5L);
    EXPECT_EQ(leaf.Y[1], 1);
    EXPECT_EQ(leaf.X[2], -0.5L);
    EXPECT_EQ(leaf.Y[2], 1);
    EXPECT_EQ(loaded[0].LengthProfile.values[0], 3);  // the trunk still reads cell 0

    // The same bytes in the second record mean nothing.
    LevelList second = threeLevels();
    std::copy(std::begin(block), std::end(block), second[1].LengthProfile.values.begin());
    SaveProperties(path("second.dat"), second);
    // The previous load set the user leaf, so it is reset first; otherwise LastPoint would still
    // be 2.
    InitLeafShapes(shapes_);
    LoadProperties(path("second.dat"), loaded, shapes_);
    EXPECT_EQ(shapes_[kUserLeaf].LastPoint, 0);
}

TEST_F(PropertyFile, AUserLeafOfMoreThanSevenPointsIsReportedAndIgnored) {
    LevelList list = threeLevels();
    const uint8_t block[] = {3, 1, 4, 5, 9};
    std::copy(std::begin(block), std::end(block), list[0].LengthProfile.values.begin());
    SaveProperties(path("bad-leaf.dat"), list);
    // A value other than the initial 0 lets the comparison below notice a shape that was reset as
    // well as one that was overwritten.
    shapes_[kUserLeaf].LastPoint = 1;
    const LeafShapes before = shapes_;
    LevelList loaded;
    const LoadReport report = LoadProperties(path("bad-leaf.dat"), loaded, shapes_);
    ASSERT_TRUE(report.warning);
    EXPECT_EQ(loaded.CountLevels(), 3);
    EXPECT_EQ(shapes_, before);
}

TEST_F(PropertyFile, BadFiles) {
    writeBytes(path("empty.dat"), "");
    LevelList loaded = threeLevels();
    // No bytes is a valid file of zero levels: nothing is thrown or reported, but the list is
    // still emptied.
    EXPECT_FALSE(LoadProperties(path("empty.dat"), loaded, shapes_).warning);
    EXPECT_EQ(loaded.CountLevels(), 0);

    // Two whole records and a piece of a third: the two stay loaded.
    std::string bytes = propertyBytes(threeLevels());
    // That is 2 * 1523 + 100 = 3146 bytes. The error counts levels from one, so the cut record at
    // index 2 is named level 3.
    bytes.resize(2 * kLevelImageSize + 100);
    writeBytes(path("short.dat"), bytes);
    try {
        LoadProperties(path("short.dat"), loaded, shapes_);
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("level 3"), std::string::npos) << e.what();
    }
    EXPECT_EQ(loaded.CountLevels(), 2);

    loaded = threeLevels();
    try {
        LoadProperties(path("missing.dat"), loaded, shapes_);
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.dat"), std::string::npos) << e.what();
    }
    // The old levels are gone even though the file could not be opened, so a caller that wants to
    // keep them must load into a separate list.
    EXPECT_EQ(loaded.CountLevels(), 0);
}

// No description has more than 32767 levels: a larger file is refused
// before it is read, and a device that never ends is read no further.
TEST_F(PropertyFile, InputBeyondTheLargestDescriptionIsRefused) {
    EXPECT_EQ(kMaxPropertyFileBytes, 32767u * 1523u);
    const std::string largest = path("largest.dat");
    const std::string larger = path("larger.dat");
    writeBytes(largest, "");
    fs::resize_file(largest, kMaxPropertyFileBytes);
    writeBytes(larger, "");
    fs::resize_file(larger, kMaxPropertyFileBytes + 1);  // sparse: takes no disk
    // The device reports no useful size, so checking the size beforehand cannot stop it; the limit
    // must also hold while reading.
    fs::create_symlink("/dev/zero", path("zero.dat"));

    LevelList loaded = threeLevels();
    for (const std::string& name : {larger, path("zero.dat")}) {
        try {
            LoadProperties(name, loaded, shapes_);
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + name + "' is too large for a description: more than 49904141 " +
                          "bytes (a description has at most 32767 levels)");
        }
        EXPECT_EQ(loaded.CountLevels(), 0);
    }
    // The limit is inclusive: a file of exactly 32767 records still loads, and its zero bytes are
    // accepted as levels.
    LoadProperties(largest, loaded, shapes_);
    EXPECT_EQ(loaded.CountLevels(), kMaxLevels);
}

}  // namespace
}  // namespace vimble
