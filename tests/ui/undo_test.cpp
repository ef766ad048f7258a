// Undo and redo of every change to the level list, through the real
// handlers and the keys: a chain of edits of every kind goes back to where
// it started and forward again, field for field, and the window shows each
// state it passes through.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sample_leaf.h"
#include "tree/level.h"
#include "tree/numeric.h"
#include "ui/editors/leaf_marker.h"
#include "ui/editors/leaf_shape_editor.h"
#include "ui/level_page/description_history.h"
#include "ui/level_page/seed_box.h"
#include "ui/level_page/thumbnail.h"
#include "ui/main_window/status_line.h"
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
        s.file = window().filePage().fileNameLabel->text().toStdString();
        return s;
    }

    // The model and what the window shows agree with `want`.
    void expectState(const State& want, const std::string& step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(model.levels.CountLevels(), static_cast<int>(want.levels.size()));
        for (std::size_t i = 0; i < want.levels.size(); ++i)
            EXPECT_EQ(differences(model.levels[static_cast<int>(i)], want.levels[i]), Names{})
                << "level " << i + 1;
        EXPECT_EQ(model.levels.currentIndex(), want.selected);
        EXPECT_EQ(model.shapes[kUserLeaf], want.user_leaf);
        EXPECT_EQ(window().filePage().fileNameLabel->text().toStdString(), want.file);
        // The list box has one item a level, the selected one marked, and the
        // rows show the selected level's values.
        MainWindow& w = window();
        ASSERT_EQ(w.levelPage().levelList->count(), model.levels.CountLevels());
        for (int i = 0; i < w.levelPage().levelList->count(); ++i)
            EXPECT_EQ(w.levelPage().levelList->item(i)->text().toStdString(),
                      "Branch" + std::to_string(i + 1));
        if (const std::optional<int> selected = model.levels.currentIndex()) {
            EXPECT_EQ(w.levelPage().levelList->currentRow(), *selected);
            EXPECT_TRUE(page().rowCaptions[0]->isVisibleTo(&page()));
            const TLevel copy = model.levels[*selected];
            // Loading the page again shows nothing else than it shows now.
            const QString shown = page().rowEdits[0]->text();
            page().LoadPage(page().currentTab());
            EXPECT_EQ(page().rowEdits[0]->text(), shown);
            EXPECT_EQ(differences(model.levels[*selected], copy), Names{});
        } else {
            EXPECT_FALSE(page().rowCaptions[0]->isVisibleTo(&page()));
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

// Which level a step selects when it is undone or redone: the level it
// changed, which the page then shows; for Add the selection stays, unless
// the level taken away was the selected one; New and Get put the whole list
// back, its selection with it.
struct Selects {
    enum Kind { kTheLevelItChanged, kAsItWas, kAsRecorded } kind;
    int level = -1;  // kTheLevelItChanged
};

std::optional<int> selectionAfter(const Selects& rule, std::optional<int> before_key,
                                  const State& recorded, int count) {
    switch (rule.kind) {
        case Selects::kTheLevelItChanged:
            return rule.level;
        case Selects::kAsItWas:
            return before_key && *before_key < count ? before_key : std::nullopt;
        case Selects::kAsRecorded:
            break;
    }
    return recorded.selected;
}

TEST_F(UndoTest, AChainOfEveryKindOfEditGoesBackAndForthFieldForField) {
    MainWindow& w = window();
    showActive();
    // A file to Get at the end of the chain.
    addLevels(1);
    model.levels[0].Length = 7;
    const QString other = saveAs("other.dat");
    w.filePage().newClicked();
    ASSERT_TRUE(model.levels.empty());

    std::vector<State> states{now()};
    std::vector<std::string> steps;
    std::vector<Selects> selects;
    const auto step = [&](const std::string& name, Selects rule) {
        ASSERT_TRUE(dialogs.messages.empty()) << name << ": " << dialogs.texts().at(0);
        states.push_back(now());
        steps.push_back(name);
        selects.push_back(rule);
    };
    const Selects kept{Selects::kAsItWas};
    const Selects whole{Selects::kAsRecorded};
    const auto level = [](int index) { return Selects{Selects::kTheLevelItChanged, index}; };

    for (int i = 1; i <= 3; ++i) {
        w.levelPage().addClicked();
        step("Add " + std::to_string(i), kept);
    }
    selectLevel(0);
    typeInto(page().rowEdits[0], QStringLiteral("2.5"));
    QTest::keyClick(page().rowEdits[0], Qt::Key_Return);
    step("Max diameter typed and stored", level(0));
    profile_editor.answers.push_back(ramp());
    QTest::mouseClick(page().rowThumbnails[0], Qt::LeftButton);
    step("diameter profile drawn", level(0));
    chooseTab(2);
    QTest::mouseClick(page().absoluteAngleBox, Qt::LeftButton);
    step("absolute angle checked", level(0));
    chooseTab(5);
    page().leafTypeBox->setCurrentIndex(7);
    emit page().leafTypeBox->activated(7);
    step("leaf type picked", level(0));
    leaf_editor.answers.push_back(triangle());
    page().leafTypeBox->setCurrentIndex(PropertyPage::kEditUserLeafItem);
    emit page().leafTypeBox->activated(PropertyPage::kEditUserLeafItem);
    step("user leaf edited", level(0));
    selectLevel(1);
    chooseTab(1);
    page().rowEdits[1]->setFocus();
    typeInto(page().rowEdits[1], QStringLiteral("40"));
    QTest::keyClick(page().rowEdits[1], Qt::Key_Tab);
    step("length noise stored by leaving the box", level(1));
    selectLevel(0);
    w.levelPage().deleteClicked();
    step("level 1 deleted, its user leaf moved to the new first", level(0));
    dialogs.question_answers.push_back(SaveAnswer::kDiscard);
    w.filePage().newClicked();
    step("New", whole);
    getFile(other);
    step("Get", whole);
    // One step a change: the Add and New before the chain, then the chain.
    ASSERT_EQ(states.size(), 13u);
    EXPECT_EQ(w.history().stack().count(), 2 + 12);
    // New was asked about the changed levels; nothing else was.
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{"Save changes to (noname)?"});

    // Each state again, with the selection the step gives it.
    const auto expectAfterKey = [&](std::size_t state, std::size_t step_index,
                                    std::optional<int> before_key, const std::string& what) {
        State want = states[state];
        want.selected = selectionAfter(selects[step_index], before_key, states[state],
                                       static_cast<int>(want.levels.size()));
        expectState(want, what + steps[step_index]);
    };
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        const std::optional<int> before_key = model.levels.currentIndex();
        pressUndo();
        expectAfterKey(i - 1, i - 1, before_key, "undo of ");
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        const std::optional<int> before_key = model.levels.currentIndex();
        if (i % 2 == 0)
            QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        expectAfterKey(i, i - 1, before_key, "redo of ");
    }
}

TEST_F(UndoTest, UndoOfAnEditOnAnotherLevelSelectsItAndShowsItsOldValue) {
    showActive();
    addLevels(2);
    selectLevel(1);
    const QString old_text = page().rowEdits[0]->text();
    const TLevel old_level = model.levels[1];
    typeInto(page().rowEdits[0], QStringLiteral("3.25"));
    QTest::keyClick(page().rowEdits[0], Qt::Key_Return);
    ASSERT_NE(model.levels[1], old_level);
    // Level 1 is selected and shown when the edit of level 2 is undone.
    selectLevel(0);
    model.levels[0].MaxDiameter = 0.5L;
    page().LoadPage(page().currentTab());
    ASSERT_NE(page().rowEdits[0]->text(), old_text);

    pressUndo();
    EXPECT_EQ(model.levels.currentIndex(), std::optional<int>(1));
    EXPECT_EQ(window().levelPage().levelList->currentRow(), 1);
    EXPECT_EQ(model.levels[1], old_level);
    EXPECT_EQ(page().rowEdits[0]->text(), old_text);

    selectLevel(0);
    QTest::keyClick(&window(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(window().levelPage().levelList->currentRow(), 1);
    EXPECT_EQ(page().rowEdits[0]->text(), QStringLiteral("3.25"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(UndoTest, TheFirstPickOfAnEmptyUserLeafAndItsDrawingAreOneStep) {
    showActive();
    addLevels(1);
    selectLevel(0);
    chooseTab(5);
    ASSERT_EQ(model.shapes[kUserLeaf].LastPoint, 0);
    const State before = now();
    const int steps = window().history().stack().count();
    leaf_editor.answers.push_back(triangle());
    page().leafTypeBox->setCurrentIndex(kUserLeaf);
    emit page().leafTypeBox->activated(kUserLeaf);
    ASSERT_EQ(model.levels[0].LeafType, kUserLeaf);
    ASSERT_EQ(model.shapes[kUserLeaf], triangle());
    const State after = now();
    EXPECT_EQ(window().history().stack().count(), steps + 1);

    pressUndo();
    expectState(before, "undo of the pick");
    EXPECT_EQ(page().leafTypeBox->currentIndex(), before.levels[0].LeafType);
    QTest::keyClick(&window(), Qt::Key_Y, Qt::ControlModifier);
    expectState(after, "redo of the pick");
    EXPECT_EQ(page().leafTypeBox->currentIndex(), kUserLeaf);
}

TEST_F(UndoTest, MovingAUserLeafPointByOnePixelIsAStep) {
    // The real editor, for a move as small as the user can make.
    TLeafset leafset(model.leafGrid, dialogs);
    window().levelPage().setEditors(&profile_editor, &leafset);
    showActive();
    addLevels(1);
    // Level 1 has the user leaf already, its first point a pixel right of
    // the base. The level's record keeps coordinates to half a byte step,
    // so moving that point one more pixel changes the leaf alone.
    TLeafShape leaf = triangle();
    leaf.X[0] = roundToReal48(0.01L);
    model.shapes[kUserLeaf] = leaf;
    model.levels[0].LeafType = kUserLeaf;
    writeUserLeafBlock(model.levels[0], leaf);
    selectLevel(0);
    chooseTab(5);
    const State before = now();
    const int steps = window().history().stack().count();

    QTimer::singleShot(0, &leafset, [&] {
        // What the platform sends as a marker is dragged one pixel right.
        tlfpoint* point = leafset.PointAt(1);
        const std::unique_ptr<QMimeData> data(markerDragData(point->id()));
        const QPoint to = point->pos() + QPoint(1, 0);
        QDragEnterEvent enter(to, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&leafset, &enter);
        QDragMoveEvent move(to, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&leafset, &move);
        QDropEvent drop(QPointF(to), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&leafset, &drop);
        EXPECT_TRUE(drop.isAccepted());
        leafset.closeButton->click();
    });
    page().leafTypeBox->setCurrentIndex(PropertyPage::kEditUserLeafItem);
    emit page().leafTypeBox->activated(PropertyPage::kEditUserLeafItem);
    EXPECT_EQ(model.shapes[kUserLeaf].X[0], roundToReal48(0.02L));
    ASSERT_EQ(differences(model.levels[0], before.levels[0]), Names{});
    EXPECT_EQ(window().history().stack().count(), steps + 1);

    // A window manager gives the window its activation back when the
    // editor closes; offscreen, that is done here.
    showActive();
    pressUndo();
    expectState(before, "undo of the move");
    QTest::keyClick(&window(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(model.shapes[kUserLeaf].X[0], roundToReal48(0.02L));
}

TEST_F(UndoTest, StoringWhatABoxAlreadyShowsIsNoStep) {
    addLevels(1);
    selectLevel(0);
    const int steps = window().history().stack().count();
    QTest::keyClick(page().rowEdits[0], Qt::Key_Return);
    chooseTab(2);
    chooseTab(0);
    EXPECT_EQ(window().history().stack().count(), steps);
}

TEST_F(UndoTest, CtrlZInABoxWithTypedTextUndoesTheTyping) {
    showActive();
    addLevels(1);
    selectLevel(0);
    page().rowEdits[0]->setFocus();
    const QString shown = page().rowEdits[0]->text();
    QTest::keyClicks(page().rowEdits[0], QStringLiteral("9"));
    // The box takes the key for its own text while something is typed in it.
    QTest::keyClick(page().rowEdits[0], Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page().rowEdits[0]->text(), shown);
    EXPECT_EQ(model.levels.CountLevels(), 1);
    // Once the box holds what is stored, the key goes to the window.
    page().rowEdits[0]->setModified(false);
    QTest::keyClick(page().rowEdits[0], Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model.levels.CountLevels(), 0);
    EXPECT_FALSE(page().rowCaptions[0]->isVisibleTo(&page()));
}

TEST_F(UndoTest, TheKeysUndoTheLevelsFromTheSeedBoxToo) {
    showActive();
    addLevels(2);
    window().levelPage().growClicked();
    QLineEdit* seed = window().statusLine->Seed->SeedEdit;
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
    EXPECT_FALSE(page().rowCaptions[0]->isVisibleTo(&page()));
    window().history().stack().redo();
    EXPECT_EQ(model.levels.CountLevels(), 2);
}

TEST_F(UndoTest, TheGrownTreeIsNoPartOfTheHistory) {
    addLevels(1);
    window().levelPage().growClicked();
    const std::size_t grown = model.segments.size();
    ASSERT_GT(grown, 1u);
    window().history().stack().undo();
    EXPECT_TRUE(model.levels.empty());
    EXPECT_EQ(model.segments.size(), grown);
}

// The view's menu item whose caption starts with `word`, as a user finds it.
QAction* menuItem(const QMenu* menu, const QString& word) {
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && item->text().startsWith(word))
            return item;
    return nullptr;
}

// The window has no menu bar: the view's menu carries Undo and Redo with
// their keys, usable only when there is a step, and named after it.
TEST_F(UndoTest, TheViewMenuShowsUndoAndRedoWithTheirStep) {
    MainWindow& w = window();
    QAction* undo = menuItem(w.viewPane().viewMenu, QStringLiteral("Undo"));
    QAction* redo = menuItem(w.viewPane().viewMenu, QStringLiteral("Redo"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    addLevels(1);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text().toStdString(), "Undo Add");
    EXPECT_FALSE(redo->isEnabled());

    undo->trigger();
    EXPECT_TRUE(model.levels.empty());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->text().toStdString(), "Redo Add");

    redo->trigger();
    EXPECT_EQ(model.levels.CountLevels(), 1);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
}

}  // namespace
}  // namespace vimble::ui::testing
