// How the window arranges itself, and which help topic F1 and the picture show.

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <vector>

#include "ui/help/help_context.h"
#include "ui/help/help_topics.h"
#include "ui/help/help_window.h"
#include "ui/file_page/picture_label.h"
#include "ui/main_window/status_line.h"
#include "ui/main_window/tabbed_notebook.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

// The scroll bars sit in the view's lower left corner above the header, the
// Close button in the page's lower right corner. The bars are 89 and 97 long
// in the designed view of 153 x 367 or a smaller one, and stretch with a
// larger one.
void expectCornersPlaced(TMain& w) {
    const int h = w.formHeight();
    const QSize view = w.ViewArea1->size();
    const int turn = std::max(89, 89 * view.width() / 153);
    const int tilt = std::max(97, 97 * view.height() / 367);
    EXPECT_EQ(w.ScrollBar2->geometry(), QRect(0, h - tilt - 9 - 17, 9, tilt));
    EXPECT_EQ(w.ScrollBar1->geometry(), QRect(9, h - 9 - 17, turn, 9));
    const QSize page = w.TabbedNotebook1->clientSize();
    EXPECT_EQ(w.BitBtn4->pos(), QPoint(page.width() - w.BitBtn4->width() - 16,
                                       page.height() - w.BitBtn4->height() - 16 - 17));
}

TEST_F(WindowTest, DesignedLayout) {
    TMain& w = window();
    // The designed form, and the status line below it.
    EXPECT_EQ(w.width(), 524);
    EXPECT_EQ(w.formHeight(), 384);
    EXPECT_EQ(w.StatusLine1->geometry(), QRect(0, 384, 524, w.height() - 384));
    EXPECT_EQ(w.TabbedNotebook1->geometry(), QRect(153, 0, 371, 384 - 17));
    EXPECT_EQ(w.Header1->geometry(), QRect(0, 384 - 17, 524, 17));
    EXPECT_EQ(w.ViewArea1->viewSize().W, 153);
    EXPECT_EQ(w.ViewArea1->viewSize().H, 384 - 17);
    expectCornersPlaced(w);
}

TEST_F(WindowTest, DraggingTheViewBorderResizesTheNotebook) {
    TMain& w = window();
    w.Header1->resizeSection(0, 300);
    EXPECT_EQ(w.TabbedNotebook1->width(), w.width() - 300);
    EXPECT_EQ(w.TabbedNotebook1->x(), 300);
    EXPECT_EQ(w.ViewArea1->viewSize().W, 300);
    expectCornersPlaced(w);
    EXPECT_EQ(w.Header1->sectionSize(0), 300);
    // Either section's new width sets the notebook's.
    w.Header1Sizing(1, 250);
    EXPECT_EQ(w.TabbedNotebook1->width(), w.width() - 250);
    expectCornersPlaced(w);
}

TEST_F(WindowTest, ResizingKeepsTheNotebookWidthAndMovesTheCorners) {
    TMain& w = window();
    const auto expect_layout = [&w](int width, int window_height) {
        QApplication::processEvents();  // the header lays out its sections later
        const int height = window_height - w.StatusLine1->height();
        EXPECT_EQ(w.formHeight(), height);
        EXPECT_EQ(w.TabbedNotebook1->width(), 371);
        EXPECT_EQ(w.TabbedNotebook1->x(), width - 371);
        EXPECT_EQ(w.ViewArea1->viewSize().W, width - 371);
        EXPECT_EQ(w.ViewArea1->viewSize().H, height - 17);
        EXPECT_EQ(w.Header1->sectionSize(0), width - 371);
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
    viewer.showContext(99);
    EXPECT_EQ(viewer.shownContext(), kHelpContents);
}

TEST_F(WindowTest, ClickingThePictureShowsTheContents) {
    TMain& w = window();
    QTest::mouseClick(w.Image1, Qt::LeftButton);
    EXPECT_EQ(help.shown, std::vector<int>{0});
}

TEST_F(WindowTest, HelpContextsOfTheControls) {
    TMain& w = window();
    EXPECT_EQ(helpContextFor(&w), 1);
    EXPECT_EQ(helpContextFor(w.BitBtn4), 2);
    for (QWidget* c : std::vector<QWidget*>{w.ListBox1, w.BitBtn5, w.BitBtn6, w.BitBtn10})
        EXPECT_EQ(helpContextFor(c), 6);
    for (QWidget* c : std::vector<QWidget*>{w.BitBtn7, w.BitBtn1, w.BitBtn9, w.BitBtn2, w.BitBtn3})
        EXPECT_EQ(helpContextFor(c), 16);
    EXPECT_EQ(helpContextFor(w.ScrollBar1), 15);
    EXPECT_EQ(helpContextFor(w.ScrollBar2), 15);
    EXPECT_EQ(helpContextFor(w.PopupMenu1), 15);
    // No context of its own: the nearest parent's.
    EXPECT_EQ(helpContextFor(w.Label3), 1);
}

TEST_F(WindowTest, F1ShowsTheFocusedControlsTopic) {
    TMain& w = window();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.TabbedNotebook1->setPageIndex(TMain::kPropertiesPage);
    w.ListBox1->setFocus();
    QTest::keyClick(w.ListBox1, Qt::Key_F1);
    w.TabbedNotebook1->setPageIndex(TMain::kFilePage);
    w.BitBtn4->setFocus();
    QTest::keyClick(w.BitBtn4, Qt::Key_F1);
    w.TabbedNotebook1->tabBar()->setFocus();
    QTest::keyClick(w.TabbedNotebook1->tabBar(), Qt::Key_F1);
    EXPECT_EQ(help.shown, (std::vector<int>{6, 2, 1}));
}

TEST_F(WindowTest, F1InTheViewMenuShowsTheMenusTopic) {
    TMain& w = window();
    w.show();
    w.PopupMenu1->popup(w.mapToGlobal(QPoint(20, 20)));
    QTest::keyClick(w.PopupMenu1, Qt::Key_F1);
    EXPECT_EQ(help.shown, std::vector<int>{15});
    EXPECT_FALSE(w.PopupMenu1->isVisible());
}

}  // namespace
}  // namespace vimble::ui::testing
