// How the window arranges itself, and which help topic F1 and the picture show.

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <vector>

#include "ui/file_page/picture_label.h"
#include "ui/help/help_context.h"
#include "ui/help/help_topics.h"
#include "ui/help/help_window.h"
#include "ui/main_window/status_line.h"
#include "ui/main_window/tabbed_notebook.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

// The scroll bars sit in the view's lower left corner above the header, the
// Close button in the page's lower right corner. The bars are 89 and 97 long
// in the designed view of 153 x 367 or a smaller one, and stretch with a
// larger one.
void expectCornersPlaced(MainWindow& w) {
    const int h = w.formHeight();
    const QSize view = w.viewPane().viewArea->size();
    // Whole-number arithmetic, multiplied first: a view 300 wide gives 89 * 300 / 153 = 174, while
    // dividing first would give 89 * 1 = 89. The max keeps the designed length for a smaller view.
    const int turn = std::max(89, 89 * view.width() / 153);
    const int tilt = std::max(97, 97 * view.height() / 367);
    // 17 is the header's height and 9 the thickness of both bars. At the designed height of 384
    // the tilt bar runs from 261 to 358, just where the turn bar starts; that one ends at 367, on
    // the header's upper edge.
    EXPECT_EQ(w.viewPane().tiltBar->geometry(), QRect(0, h - tilt - 9 - 17, 9, tilt));
    EXPECT_EQ(w.viewPane().turnBar->geometry(), QRect(9, h - 9 - 17, turn, 9));
    const QSize page = w.notebook->clientSize();
    EXPECT_EQ(w.filePage().closeButton->pos(),
              QPoint(page.width() - w.filePage().closeButton->width() - 16,
                     page.height() - w.filePage().closeButton->height() - 16 - 17));
}

TEST_F(WindowTest, DesignedLayout) {
    MainWindow& w = window();
    // The designed form, and the status line below it.
    EXPECT_EQ(w.width(), 524);
    // formHeight leaves out the status line, which is why that line begins at 384 while the window
    // itself is taller.
    EXPECT_EQ(w.formHeight(), 384);
    EXPECT_EQ(w.statusLine->geometry(), QRect(0, 384, 524, w.height() - 384));
    // View and notebook share the width without a gap, 153 + 371 = 524, and both end 17 above the
    // form's bottom to leave room for the header.
    EXPECT_EQ(w.notebook->geometry(), QRect(153, 0, 371, 384 - 17));
    EXPECT_EQ(w.windowLayout().header->geometry(), QRect(0, 384 - 17, 524, 17));
    EXPECT_EQ(w.viewPane().viewArea->viewSize().W, 153);
    EXPECT_EQ(w.viewPane().viewArea->viewSize().H, 384 - 17);
    expectCornersPlaced(w);
}

TEST_F(WindowTest, DraggingTheViewBorderResizesTheNotebook) {
    MainWindow& w = window();
    // Resizing the section in code sends the same signal as a drag with the mouse, so the layout
    // follows it: the notebook keeps 524 - 300 = 224.
    w.windowLayout().header->resizeSection(0, 300);
    EXPECT_EQ(w.notebook->width(), w.width() - 300);
    EXPECT_EQ(w.notebook->x(), 300);
    EXPECT_EQ(w.viewPane().viewArea->viewSize().W, 300);
    expectCornersPlaced(w);
    EXPECT_EQ(w.windowLayout().header->sectionSize(0), 300);
    // Either section's new width sets the notebook's.
    w.windowLayout().headerDragged(1, 250);
    EXPECT_EQ(w.notebook->width(), w.width() - 250);
    expectCornersPlaced(w);
}

TEST_F(WindowTest, ResizingKeepsTheNotebookWidthAndMovesTheCorners) {
    MainWindow& w = window();
    // Takes the window's height, status line included, and derives the form's height from it. The
    // notebook stays at its designed 371, so the view takes up the whole change: 329 wide at 700,
    // 229 at 600.
    const auto expect_layout = [&w](int width, int window_height) {
        QApplication::processEvents();  // the header lays out its sections later
        const int height = window_height - w.statusLine->height();
        EXPECT_EQ(w.formHeight(), height);
        EXPECT_EQ(w.notebook->width(), 371);
        EXPECT_EQ(w.notebook->x(), width - 371);
        EXPECT_EQ(w.viewPane().viewArea->viewSize().W, width - 371);
        EXPECT_EQ(w.viewPane().viewArea->viewSize().H, height - 17);
        EXPECT_EQ(w.windowLayout().header->sectionSize(0), width - 371);
        expectCornersPlaced(w);
    };
    // Resized before it is shown, and while it is shown.
    w.resize(700, 500);
    w.show();
    expect_layout(700, 500);
    w.resize(600, 450);
    expect_layout(600, 450);
}

TEST_F(WindowTest, EveryHelpContextHasATopic) {
    // The contexts are listed by hand, without 3 to 5; a new help context has to be added here to
    // be covered.
    for (const int context : {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        const HelpTopic* topic = findHelpTopic(context);
        ASSERT_NE(topic, nullptr) << context;
        EXPECT_GT(std::string(topic->body).size(), 100u) << context;
    }
}

TEST_F(WindowTest, HelpWindowShowsTheTopicOrTheContents) {
    HelpWindow viewer;
    viewer.showContext(kHelpView);
    EXPECT_EQ(viewer.shownContext(), kHelpView);
    EXPECT_TRUE(viewer.isVisible());
    // A number without a topic falls back to the contents instead of leaving the window on the
    // topic shown before.
    viewer.showContext(99);
    EXPECT_EQ(viewer.shownContext(), kHelpContents);
}

TEST_F(WindowTest, ClickingThePictureShowsTheContents) {
    MainWindow& w = window();
    QTest::mouseClick(w.filePage().picture, Qt::LeftButton);
    EXPECT_EQ(help.shown, std::vector<int>{0});
}

TEST_F(WindowTest, HelpContextsOfTheControls) {
    MainWindow& w = window();
    EXPECT_EQ(helpContextFor(&w), 1);
    EXPECT_EQ(helpContextFor(w.filePage().closeButton), 2);
    // The element type is spelled out because the list mixes list box and button pointers, from
    // which no common type could be deduced.
    for (QWidget* c : std::vector<QWidget*>{w.levelPage().levelList, w.levelPage().addButton,
                                            w.levelPage().deleteButton, w.levelPage().growButton})
        EXPECT_EQ(helpContextFor(c), 6);
    for (QWidget* c : std::vector<QWidget*>{w.filePage().newButton, w.filePage().getButton,
                                            w.filePage().saveAsButton, w.filePage().saveButton,
                                            w.filePage().plantButton})
        EXPECT_EQ(helpContextFor(c), 16);
    EXPECT_EQ(helpContextFor(w.viewPane().turnBar), 15);
    EXPECT_EQ(helpContextFor(w.viewPane().tiltBar), 15);
    EXPECT_EQ(helpContextFor(w.viewPane().viewMenu), 15);
    // No context of its own: the nearest parent's.
    EXPECT_EQ(helpContextFor(w.filePage().fileNameLabel), 1);
}

TEST_F(WindowTest, F1ShowsTheFocusedControlsTopic) {
    MainWindow& w = window();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.notebook->setPageIndex(MainWindow::kPropertiesPage);
    w.levelPage().levelList->setFocus();
    QTest::keyClick(w.levelPage().levelList, Qt::Key_F1);
    w.notebook->setPageIndex(MainWindow::kFilePage);
    w.filePage().closeButton->setFocus();
    QTest::keyClick(w.filePage().closeButton, Qt::Key_F1);
    w.notebook->tabBar()->setFocus();
    QTest::keyClick(w.notebook->tabBar(), Qt::Key_F1);
    // The tab bar has no context of its own and yields the window's 1.
    EXPECT_EQ(help.shown, (std::vector<int>{6, 2, 1}));
}

TEST_F(WindowTest, F1InTheViewMenuShowsTheMenusTopic) {
    MainWindow& w = window();
    w.show();
    // popup returns at once; exec would run the menu's own loop, and the key press below would not
    // be sent until it closed.
    w.viewPane().viewMenu->popup(w.mapToGlobal(QPoint(20, 20)));
    QTest::keyClick(w.viewPane().viewMenu, Qt::Key_F1);
    EXPECT_EQ(help.shown, std::vector<int>{15});
    EXPECT_FALSE(w.viewPane().viewMenu->isVisible());
}

}  // namespace
}  // namespace vimble::ui::testing
