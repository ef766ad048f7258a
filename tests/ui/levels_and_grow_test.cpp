// The level list of the Properties page and the Grow command, through the
// window's handlers.

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "ui/main_window/tabbed_notebook.h"
#include "view/wireframe.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

std::vector<std::string> items(const QListWidget& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.item(i)->text().toStdString());
    return out;
}

// What the user does when clicking an item.
void pick(QListWidget& list, int row) {
    list.setCurrentRow(row);
}

using Names = std::vector<std::string>;

TEST_F(WindowTest, GrowBeforeAddAsksForALevelAndLeavesTheViewAlone) {
    MainWindow& w = window();
    const int draws = w.viewPane().viewArea->drawRequests();
    QTest::mouseClick(w.levelPage().growButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), Names{"Try with Add button."});
    EXPECT_TRUE(model.segments.empty());
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws);
}

TEST_F(WindowTest, AddNamesLevelsByCountAndSelectsNothing) {
    MainWindow& w = window();
    QTest::mouseClick(w.levelPage().addButton, Qt::LeftButton);
    addLevels(2);
    EXPECT_EQ(items(*w.levelPage().levelList), (Names{"Branch1", "Branch2", "Branch3"}));
    EXPECT_EQ(model.levels.CountLevels(), 3);
    EXPECT_FALSE(model.levels.currentIndex().has_value());
}

TEST_F(WindowTest, PickingAnItemSelectsItsLevel) {
    MainWindow& w = window();
    addLevels(3);
    pick(*w.levelPage().levelList, 2);
    EXPECT_EQ(model.levels.currentIndex(), 2);
    pick(*w.levelPage().levelList, 0);
    EXPECT_EQ(model.levels.currentIndex(), 0);
}

TEST_F(WindowTest, TheListKeepsItsPickWhenTheSelectionIsCleared) {
    // A click beside the items or a ctrl-click clears a Qt list's selection;
    // the level stays chosen, marked, and Delete still acts on it.
    MainWindow& w = window();
    addLevels(3);
    pick(*w.levelPage().levelList, 1);
    w.levelPage().levelList->clearSelection();
    EXPECT_EQ(model.levels.currentIndex(), 1);
    ASSERT_EQ(w.levelPage().levelList->selectedItems().size(), 1);
    EXPECT_EQ(w.levelPage().levelList->row(w.levelPage().levelList->selectedItems().constFirst()),
              1);
    w.levelPage().deleteClicked();
    EXPECT_EQ(items(*w.levelPage().levelList), (Names{"Branch1", "Branch3"}));
}

TEST_F(WindowTest, DeleteSelectsTheItemAboveAndKeepsTheOtherNames) {
    MainWindow& w = window();
    addLevels(3);
    pick(*w.levelPage().levelList, 1);
    w.levelPage().deleteClicked();
    EXPECT_EQ(items(*w.levelPage().levelList), (Names{"Branch1", "Branch3"}));
    EXPECT_EQ(w.levelPage().levelList->currentRow(), 0);
    EXPECT_EQ(model.levels.currentIndex(), 0);
    EXPECT_EQ(model.levels.CountLevels(), 2);
    // The next Add is named by the count again.
    w.levelPage().addClicked();
    EXPECT_EQ(items(*w.levelPage().levelList), (Names{"Branch1", "Branch3", "Branch3"}));
}

TEST_F(WindowTest, DeletingTheFirstOfThreeSelectsTheNewFirst) {
    MainWindow& w = window();
    addLevels(3);
    pick(*w.levelPage().levelList, 0);
    w.levelPage().deleteClicked();
    EXPECT_EQ(items(*w.levelPage().levelList), (Names{"Branch2", "Branch3"}));
    EXPECT_TRUE(w.levelPage().levelList->item(0)->isSelected());
    EXPECT_EQ(model.levels.currentIndex(), 0);
}

TEST_F(WindowTest, DeleteWithNothingSelectedDoesNothing) {
    MainWindow& w = window();
    addLevels(2);
    w.levelPage().deleteClicked();
    EXPECT_EQ(items(*w.levelPage().levelList), (Names{"Branch1", "Branch2"}));
    EXPECT_EQ(model.levels.CountLevels(), 2);
}

TEST_F(WindowTest, DeletingTheOnlyLevelEmptiesTheList) {
    MainWindow& w = window();
    addLevels(1);
    pick(*w.levelPage().levelList, 0);
    w.levelPage().deleteClicked();
    EXPECT_EQ(w.levelPage().levelList->count(), 0);
    EXPECT_TRUE(model.levels.empty());
    EXPECT_FALSE(model.levels.currentIndex().has_value());
    // Grow sees the empty list again.
    w.levelPage().growClicked();
    EXPECT_EQ(dialogs.texts(), Names{"Try with Add button."});
}

// The item at the top of the list's visible rows, or none.
const QListWidgetItem* topItem(const QListWidget& list) {
    return list.itemAt(QPoint(2, 1));
}

// Whether every item has room in the list's rows at once.
bool allRowsFit(const QListWidget& list) {
    return list.count() * list.sizeHintForRow(0) <= list.viewport()->height();
}

// What the list must show after a change to the levels: every row from
// Branch1 down when they fit; otherwise the selected row, and no blank
// space below the last one.
void expectRowsShown(const QListWidget& list, const std::string& step) {
    SCOPED_TRACE(step);
    QApplication::processEvents();
    ASSERT_GT(list.count(), 0);
    const QRect viewport = list.viewport()->rect();
    if (allRowsFit(list)) {
        EXPECT_EQ(list.verticalScrollBar()->value(), 0);
        ASSERT_NE(topItem(list), nullptr);
        EXPECT_EQ(topItem(list)->text().toStdString(), "Branch1");
    } else {
        EXPECT_GE(list.visualItemRect(list.item(list.count() - 1)).bottom(), viewport.bottom() - 1)
            << "blank below the last row";
    }
    if (list.currentItem() != nullptr) {
        EXPECT_TRUE(viewport.contains(list.visualItemRect(list.currentItem())));
    }
}

TEST_F(WindowTest, DeleteAndUndoLeaveNoBlankRowInTheList) {
    // The last level picked scrolls the list; after Delete and Undo it shows
    // from Branch1 down when every row fits, and never a blank row below
    // the last one when they do not.
    showActive();
    MainWindow& w = window();
    w.notebook->setPageIndex(MainWindow::kPropertiesPage);
    QListWidget& list = *w.levelPage().levelList;
    addLevels(1);
    QApplication::processEvents();
    ASSERT_GT(list.sizeHintForRow(0), 0);
    while (allRowsFit(list))
        addLevels(1);
    const int fitting = list.count() - 1;
    // One level too many to fit, and two too many.
    for (const int extra : {1, 2}) {
        SCOPED_TRACE("levels beyond the rows: " + std::to_string(extra));
        while (list.count() < fitting + extra)
            addLevels(1);
        pick(list, list.count() - 1);
        QApplication::processEvents();
        ASSERT_GT(list.verticalScrollBar()->value(), 0) << "the list did not scroll";
        w.levelPage().deleteClicked();
        expectRowsShown(list, "delete");
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(list.count(), fitting + extra);
        expectRowsShown(list, "undo of the delete");
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(list.count(), fitting + extra - 1);
        expectRowsShown(list, "undo of the last add");
    }
}

TEST_F(WindowTest, GrowDrawsTheTrunkWhereTheProjectionPutsIt) {
    MainWindow& w = window();
    addLevels(1);
    const int draws = w.viewPane().viewArea->drawRequests();
    w.levelPage().growClicked();
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_GE(model.segments.size(), 2u);
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws + 1);

    const QImage image = renderView();
    const ViewSize size = w.viewPane().viewArea->viewSize();
    ASSERT_EQ(size.W, image.width());
    // Every trunk segment is a black line from its projected start to its end.
    for (std::size_t i = 1; i < model.segments.size(); ++i) {
        const TSegment& s = model.segments[i];
        const ScreenPoint a = ProjectPoint(s.StartPoint, w.viewPane().viewState(), size);
        const ScreenPoint b = ProjectPoint(s.EndPoint, w.viewPane().viewState(), size);
        const QPoint middle((a.x + b.x) / 2, (a.y + b.y) / 2);
        ASSERT_TRUE(image.rect().contains(middle)) << "segment " << i;
        EXPECT_TRUE(isBlack(image.pixel(middle))) << "segment " << i;
    }
    // The rest of the area is white, not left unpainted.
    EXPECT_TRUE(isWhite(image.pixel(image.width() - 2, 2)));
}

TEST_F(WindowTest, GrowErrorIsShownAndThePartialTreeDrawn) {
    MainWindow& w = window();
    addLevels(2);
    // A level cut into 0 pieces cannot grow: its branches fail after the
    // trunk is complete.
    model.levels[1].LengthCuts = -1;
    const int draws = w.viewPane().viewArea->drawRequests();
    w.levelPage().growClicked();
    EXPECT_EQ(dialogs.texts(),
              Names{"level 2: LengthCuts -1 leaves no segment length (Division by zero)"});
    EXPECT_EQ(dialogs.messages.at(0).kind, Message::kError);
    EXPECT_GT(model.segments.size(), 1u);  // the stub and the trunk stay
    EXPECT_EQ(w.viewPane().viewArea->drawRequests(), draws + 1);
}

TEST_F(WindowTest, TwoGrowsOfTheSameLevelsDiffer) {
    MainWindow& w = window();
    addLevels(2);
    w.levelPage().growClicked();
    const TSegment first_tip = model.segments.back();
    w.levelPage().growClicked();
    EXPECT_FALSE(model.segments.back().EndPoint == first_tip.EndPoint);
}

}  // namespace
}  // namespace vimble::ui::testing
