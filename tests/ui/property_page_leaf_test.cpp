// The leaf type box of the Leaf... tab: picking a leaf type, the user leaf
// and the "Edit user leaf" command with the leaf shape editor.

#include <QComboBox>
#include <QTest>
#include <string>
#include <vector>

#include "sample_leaf.h"
#include "tree/level.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

using Names = std::vector<std::string>;

// A pick in the box as the user makes it.
void pick(QComboBox& box, int index) {
    box.setCurrentIndex(index);
    emit box.activated(index);
}

class LeafTypeTest : public WindowTest {
  protected:
    // Level 1 selected on the Leaf... tab, with leaf type `old_type`.
    void openLeafTab(int levels, int old_type) {
        addLevels(levels);
        model.levels[0].LeafType = static_cast<int8_t>(old_type);
        selectLevel(0);
        chooseTab(5);
        ASSERT_TRUE(box().isVisibleTo(&page()));
        ASSERT_EQ(box().currentIndex(), old_type);
    }
    QComboBox& box() { return *page().leafTypeBox; }
};

TEST_F(LeafTypeTest, APickStoresTheLeafTypeWithTheRestOfTheTab) {
    openLeafTab(1, 1);
    typeInto(page().rowEdits[0], "0.75");
    pick(box(), 4);
    EXPECT_EQ(model.levels[0].LeafType, 4);
    EXPECT_EQ(model.levels[0].LeafSize, 0.75);
    EXPECT_TRUE(leaf_editor.given.empty());
}

TEST_F(LeafTypeTest, EditUserLeafWritesTheBlockAndShowsUserLeaf) {
    openLeafTab(2, 2);
    const TLevel before = model.levels[0];
    leaf_editor.answers.push_back(triangle());
    pick(box(), 10);

    ASSERT_EQ(leaf_editor.given.size(), 1u);
    EXPECT_EQ(model.shapes[kUserLeaf], triangle());
    EXPECT_EQ(box().currentIndex(), 9);
    EXPECT_EQ(box().currentText().toStdString(), "User Leaf");
    EXPECT_EQ(model.levels[0].LeafType, 9);
    const uint8_t block[] = {3, 1, 4, 5, 2, 50, 50, 75, 100, 25, 100};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(model.levels[0].LengthProfile.values[i], block[i]) << i;
    EXPECT_EQ(model.levels[0].LengthProfile.values[40], before.LengthProfile.values[40]);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(LeafTypeTest, EditUserLeafThatStopsKeepsTheOldLeafType) {
    // Whatever stops the command before its store, the leaf type stays as
    // it was and the box shows it: "Edit user leaf" (10) never becomes one.
    TLeafShape too_wide = triangle();
    too_wide.X[1] = -3;  // -3 * 50 + 50 is no byte
    struct Case {
        const char* name;
        std::optional<TLeafShape> answer;
        Names messages;
    };
    const Case cases[] = {
        {"editor left empty", std::nullopt, {}},
        {"outline the file cannot carry", too_wide, {"Range check error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        window().filePage().newClicked();  // New
        openLeafTab(1, 3);
        const TLevel before = model.levels[0];
        const TLeafShape user_leaf = model.shapes[kUserLeaf];
        leaf_editor.answers.push_back(c.answer);
        pick(box(), 10);
        EXPECT_EQ(dialogs.texts(), c.messages);
        EXPECT_EQ(model.levels[0], before);
        EXPECT_EQ(box().currentIndex(), 3);
        EXPECT_EQ(model.shapes[kUserLeaf], user_leaf);
    }
}

TEST_F(LeafTypeTest, EditUserLeafWithoutLevel1OpensNothing) {
    addLevels(2);
    model.levels[1].LeafType = 2;
    selectLevel(1);
    chooseTab(5);
    ASSERT_FALSE(box().isVisibleTo(&page()));
    pick(box(), 10);
    EXPECT_TRUE(leaf_editor.given.empty());
    EXPECT_EQ(model.levels[1].LeafType, 2);
    EXPECT_EQ(model.levels[0].LeafType, 1);
    EXPECT_EQ(box().currentIndex(), 2);
}

TEST_F(LeafTypeTest, APickWhoseStoreFailsGoesNoFurther) {
    // The pick is stored first; a box of the tab that does not convert stops
    // it there, and "Edit user leaf" opens no editor.
    for (const int index : {4, 10}) {
        dialogs.messages.clear();
        window().filePage().newClicked();  // New
        openLeafTab(1, 0);
        const TLevel before = model.levels[0];
        typeInto(page().rowEdits[2], "?");
        pick(box(), index);
        EXPECT_EQ(dialogs.texts(), Names{"'?' is not a valid floating point value"}) << index;
        EXPECT_EQ(model.levels[0], before) << index;
        EXPECT_TRUE(leaf_editor.given.empty()) << index;
        // A leaf type waits in the box for the next store; the command does not.
        EXPECT_EQ(box().currentIndex(), index == 10 ? 0 : index);
    }
    typeInto(page().rowEdits[2], "0");
    QTest::keyClick(page().rowEdits[2], Qt::Key_Return);
    EXPECT_EQ(model.levels[0].LeafType, 0);
}

TEST_F(LeafTypeTest, UserLeafWithoutAnOutlineOpensTheEditorOnce) {
    openLeafTab(1, 0);
    ASSERT_EQ(model.shapes[kUserLeaf].LastPoint, 0);
    const TProfile length_profile = model.levels[0].LengthProfile;
    leaf_editor.answers.push_back(triangle());
    pick(box(), 9);
    ASSERT_EQ(leaf_editor.given.size(), 1u);
    EXPECT_EQ(model.levels[0].LeafType, 9);
    EXPECT_EQ(model.shapes[kUserLeaf], triangle());
    // Opening the editor is all the pick does: no block is written, so the
    // trunk's length profile stays as it was.
    EXPECT_FALSE(hasUserLeafBlock(model.levels[0]));
    EXPECT_EQ(model.levels[0].LengthProfile, length_profile);

    pick(box(), 1);
    pick(box(), 9);
    EXPECT_EQ(leaf_editor.given.size(), 1u);
    EXPECT_EQ(model.levels[0].LeafType, 9);
}

TEST_F(LeafTypeTest, TheUserLeafSurvivesSaveAndGet) {
    openLeafTab(2, 0);
    leaf_editor.answers.push_back(triangle());
    pick(box(), 10);
    const QString file = saveAs("leafy.dat");
    model.shapes[kUserLeaf] = TLeafShape{};
    getFile(file);
    EXPECT_EQ(model.shapes[kUserLeaf], triangle());
    EXPECT_EQ(model.levels[0].LeafType, 9);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(LeafTypeTest, DeletingLevel1HandsTheUserLeafToTheNext) {
    openLeafTab(3, 0);
    leaf_editor.answers.push_back(triangle());
    pick(box(), 10);
    const TLevel second = model.levels[1];
    window().levelPage().deleteClicked();  // level 1 is selected
    ASSERT_EQ(model.levels.CountLevels(), 2);
    EXPECT_TRUE(hasUserLeafBlock(model.levels[0]));
    // Only the block's cells change.
    EXPECT_EQ(model.levels[0].LengthProfile.values[19], second.LengthProfile.values[19]);
    EXPECT_EQ(model.levels[0].DiameterProfile, second.DiameterProfile);

    const QString file = saveAs("handed.dat");
    model.shapes[kUserLeaf] = TLeafShape{};
    getFile(file);
    EXPECT_EQ(model.shapes[kUserLeaf], triangle());
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace vimble::ui::testing
