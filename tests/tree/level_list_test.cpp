/*
 * Exercises a LevelList through its public calls: adding, looking up, selecting, deleting and
 * clearing levels. threeLevels() supplies lists whose records hold ChildMin 1, 2 and 3, and tests
 * read that mark back to learn which record a call returned, copied or kept. A new level starts
 * from the last one, so the order of calls decides what the next record holds.
 */
#include "tree/level_list.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

LevelList threeLevels() {
    LevelList list;
    for (int i = 0; i < 3; ++i) {
        list.AddLevel(0.3L);
        list[i].ChildMin = static_cast<int16_t>(i + 1);  // tells the levels apart
    }
    return list;
}

TEST(LevelList, EmptyList) {
    LevelList list;
    EXPECT_EQ(list.CountLevels(), 0);
    EXPECT_EQ(list.LevelAt(0), nullptr);
    EXPECT_EQ(list.LevelAt(5), nullptr);
    list.SelectLevel(0);
    EXPECT_EQ(list.CurrentLevel(), nullptr);
    list.DeleteLevel(0);  // nothing to remove
    EXPECT_EQ(list.CountLevels(), 0);
}

TEST(LevelList, LookupClampsTheIndex) {
    LevelList list = threeLevels();
    EXPECT_EQ(list.LevelAt(-1)->ChildMin, 1);
    EXPECT_EQ(list.LevelAt(0)->ChildMin, 1);
    EXPECT_EQ(list.LevelAt(2)->ChildMin, 3);
    EXPECT_EQ(list.LevelAt(7)->ChildMin, 3);
    list.SelectLevel(1);
    EXPECT_EQ(list.CurrentLevel()->ChildMin, 2);
}

TEST(LevelList, AddCopiesTheLastLevel) {
    LevelList list;
    list.AddLevel(0.3L);
    list.AddLevel(0.3L);
    // The copy differs from its source in one field: MaxDiameter becomes 100.
    TLevel expected = list[0];
    expected.MaxDiameter = 100.0;
    EXPECT_EQ(list[1], expected);
    list[1].Length = 2.5;
    list.AddLevel(0.3L);
    EXPECT_EQ(list[2].Length, 2.5);
    EXPECT_EQ(list[2].MaxDiameter, 100.0);
    EXPECT_FALSE(list.currentIndex().has_value());
}

TEST(LevelList, Delete) {
    LevelList last = threeLevels();
    last.DeleteLevel(2);
    ASSERT_EQ(last.CountLevels(), 2);
    last.AddLevel(0.3L);
    EXPECT_EQ(last[2].ChildMin, 2);  // copies level 2, the new last one

    LevelList middle = threeLevels();
    middle.DeleteLevel(1);
    ASSERT_EQ(middle.CountLevels(), 2);
    EXPECT_EQ(middle[0].ChildMin, 1);
    EXPECT_EQ(middle[1].ChildMin, 3);

    // Index 3 is one past the end. Deleting ignores it, whereas a lookup would clamp it to the
    // last record.
    LevelList past = threeLevels();
    past.DeleteLevel(3);
    EXPECT_EQ(past.CountLevels(), 3);

    LevelList one;
    one.AddLevel(0.3L);
    one[0].Length = 1;
    one.DeleteLevel(0);
    EXPECT_EQ(one.CountLevels(), 0);
    // An emptied list starts from the defaults again; the deleted Length of 1 is forgotten.
    one.AddLevel(0.3L);
    EXPECT_EQ(one[0], defaultLevel(0.3L));
}

TEST(LevelList, SelectionFollowsItsRecord) {
    LevelList list = threeLevels();
    list.SelectLevel(2);
    // Removing record 0 moves the selected one from index 2 to 1, so the selection must move with
    // it.
    list.DeleteLevel(0);
    EXPECT_EQ(list.CurrentLevel()->ChildMin, 3);
    list.DeleteLevel(1);
    EXPECT_EQ(list.CurrentLevel(), nullptr);
    list.SelectLevel(0);
    list.ClearLevels();
    EXPECT_EQ(list.CurrentLevel(), nullptr);
    EXPECT_EQ(list.CountLevels(), 0);
}

}  // namespace
}  // namespace vimble
