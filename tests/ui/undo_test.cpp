// Undo and redo of every change to the level list, through the real
// handlers and the keys: a chain of edits of every kind goes back to where
// it started and forward again, field for field, and the window shows each
// state it passes through.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QUndoStack>
#include <cstring>
#include <string>
#include <vector>

#include "sample_leaf.h"
#include "tree/level.h"
#include "ui/description_history.h"
#include "ui/seed_box.h"
#include "ui/status_line.h"
#include "ui/thumbnail.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

using Names = std::vector<std::string>;

// The names of the fields in which two levels differ: each field of `a` is
// compared with the field at the same place in `b`.
Names differences(const TLevel& a, const TLevel& b) {
    Names out;
    visitLevelFields(a, [&](const char* name, const auto& field) {
        using Field = std::remove_cvref_t<decltype(field)>;
        const auto offset =
            reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&a);
        const Field& other =
            *reinterpret_cast<const Field*>(reinterpret_cast<const char*>(&b) + offset);
        if (!(field == other))
            out.push_back(name);
    });
    return out;
}

// What undo must put back: the levels, the selection, the user leaf and the
// file name.
struct State {
    std::vector<TLevel> levels;
    std::optional<int> selected;
    TLeafShape user_leaf;
    std::string file;
};

class UndoTest : public WindowTest {
  protected:
    State now() {
        State s;
        for (const TLevel& level : model.levels)
            s.levels.push_back(level);
        s.selected = model.levels.currentIndex();
        s.user_leaf = model.shapes[kUserLeaf];
        s.file = window().Label3->text().toStdString();
        return s;
    }

    // The model and what the window shows agree with `want`.
    void expectState(const State& want, const std::string& step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(model.levels.CountLevels(), static_cast<int>(want.levels.size()));
        for (std::size_t i = 0; i < want.levels.size(); ++i)
            EXPECT_EQ(differences(model.levels[static_cast<int>(i)], want.levels[i]), Names{})
                << "level " << i + 1;
        EXPECT_EQ(model.shapes[kUserLeaf], want.user_leaf);
        EXPECT_EQ(window().Label3->text().toStdString(), want.file);
        // The list box has one item a level, the selected one marked, and the
        // rows show the selected level's values.
        TMain& w = window();
        ASSERT_EQ(w.ListBox1->count(), model.levels.CountLevels());
        for (int i = 0; i < w.ListBox1->count(); ++i)
            EXPECT_EQ(w.ListBox1->item(i)->text().toStdString(), "Branch" + std::to_string(i + 1));
        if (const std::optional<int> selected = model.levels.currentIndex()) {
            EXPECT_EQ(w.ListBox1->currentRow(), *selected);
            EXPECT_TRUE(page().lab1->isVisibleTo(&page()));
            const TLevel copy = model.levels[*selected];
            // Loading the page again shows nothing else than it shows now.
            const QString shown = page().Edit1->text();
            page().LoadPage(page().currentTab());
            EXPECT_EQ(page().Edit1->text(), shown);
            EXPECT_EQ(differences(model.levels[*selected], copy), Names{});
        } else {
            EXPECT_FALSE(page().lab1->isVisibleTo(&page()));
        }
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().at(0);
    }

    void pressUndo() { QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier); }
};

ProfileValues ramp() {
    ProfileValues v{};
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<uint8_t>(i * 2);
    return v;
}

TEST_F(UndoTest, AChainOfEveryKindOfEditGoesBackAndForthFieldForField) {
    TMain& w = window();
    showActive();
    // A file to Get at the end of the chain.
    addLevels(1);
    model.levels[0].Length = 7;
    const QString other = saveAs("other.dat");
    w.BitBtn7Click();
    ASSERT_TRUE(model.levels.empty());

    std::vector<State> states{now()};
    std::vector<std::string> steps;
    const auto step = [&](const std::string& name) {
        ASSERT_TRUE(dialogs.messages.empty()) << name << ": " << dialogs.texts().at(0);
        states.push_back(now());
        steps.push_back(name);
    };

    for (int i = 1; i <= 3; ++i) {
        w.BitBtn5Click();
        step("Add " + std::to_string(i));
    }
    selectLevel(0);
    typeInto(page().Edit1, QStringLiteral("2.5"));
    QTest::keyClick(page().Edit1, Qt::Key_Return);
    step("Max diameter typed and stored");
    profile_editor.answers.push_back(ramp());
    QTest::mouseClick(page().imagx1, Qt::LeftButton);
    step("diameter profile drawn");
    chooseTab(2);
    QTest::mouseClick(page().CheckBox1, Qt::LeftButton);
    step("absolute angle checked");
    chooseTab(5);
    page().ComboBox1->setCurrentIndex(7);
    emit page().ComboBox1->activated(7);
    step("leaf type picked");
    leaf_editor.answers.push_back(triangle());
    page().ComboBox1->setCurrentIndex(PropertyPage::kEditUserLeafItem);
    emit page().ComboBox1->activated(PropertyPage::kEditUserLeafItem);
    step("user leaf edited");
    selectLevel(1);
    chooseTab(1);
    page().Edit2->setFocus();
    typeInto(page().Edit2, QStringLiteral("40"));
    QTest::keyClick(page().Edit2, Qt::Key_Tab);
    step("length noise stored by leaving the box");
    selectLevel(0);
    w.BitBtn6Click();
    step("level 1 deleted, its user leaf moved to the new first");
    dialogs.question_answers.push_back(SaveAnswer::kDiscard);
    w.BitBtn7Click();
    step("New");
    getFile(other);
    step("Get");
    // One step a change: the Add and New before the chain, then the chain.
    ASSERT_EQ(states.size(), 13u);
    EXPECT_EQ(w.history().stack().count(), 2 + 12);
    // New was asked about the changed levels; nothing else was.
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{"Save changes to (noname)?"});

    for (std::size_t i = states.size() - 1; i > 0; --i) {
        pressUndo();
        expectState(states[i - 1], "undo of " + steps[i - 1]);
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        if (i % 2 == 0)
            QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        expectState(states[i], "redo of " + steps[i - 1]);
    }
}

TEST_F(UndoTest, StoringWhatABoxAlreadyShowsIsNoStep) {
    addLevels(1);
    selectLevel(0);
    const int steps = window().history().stack().count();
    QTest::keyClick(page().Edit1, Qt::Key_Return);
    chooseTab(2);
    chooseTab(0);
    EXPECT_EQ(window().history().stack().count(), steps);
}

TEST_F(UndoTest, CtrlZInABoxWithTypedTextUndoesTheTyping) {
    showActive();
    addLevels(1);
    selectLevel(0);
    page().Edit1->setFocus();
    const QString shown = page().Edit1->text();
    QTest::keyClicks(page().Edit1, QStringLiteral("9"));
    // The box takes the key for its own text while something is typed in it.
    QTest::keyClick(page().Edit1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page().Edit1->text(), shown);
    EXPECT_EQ(model.levels.CountLevels(), 1);
    // Once the box holds what is stored, the key goes to the window.
    page().Edit1->setModified(false);
    QTest::keyClick(page().Edit1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model.levels.CountLevels(), 0);
    EXPECT_FALSE(page().lab1->isVisibleTo(&page()));
}

TEST_F(UndoTest, TheKeysUndoTheLevelsFromTheSeedBoxToo) {
    showActive();
    addLevels(2);
    window().BitBtn10Click();
    QLineEdit* seed = window().StatusLine1->Seed->SeedEdit;
    seed->setFocus();
    QTest::keyClick(seed, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model.levels.CountLevels(), 1);
    // What is typed there is the box's own to undo.
    QTest::keyClicks(seed, QStringLiteral("7"));
    QTest::keyClick(seed, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model.levels.CountLevels(), 1);
}

TEST_F(UndoTest, UndoOfAnAddThatWasSelectedHidesTheRows) {
    addLevels(2);
    selectLevel(1);
    window().history().stack().undo();
    EXPECT_EQ(model.levels.CountLevels(), 1);
    EXPECT_FALSE(model.levels.currentIndex());
    EXPECT_FALSE(page().lab1->isVisibleTo(&page()));
    window().history().stack().redo();
    EXPECT_EQ(model.levels.CountLevels(), 2);
}

TEST_F(UndoTest, TheGrownTreeIsNoPartOfTheHistory) {
    addLevels(1);
    window().BitBtn10Click();
    const std::size_t grown = model.segments.size();
    ASSERT_GT(grown, 1u);
    window().history().stack().undo();
    EXPECT_TRUE(model.levels.empty());
    EXPECT_EQ(model.segments.size(), grown);
}

}  // namespace
}  // namespace vimble::ui::testing
