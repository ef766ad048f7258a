// Pictures of the main window for the documentation, made only when
// VIMBLE_SCREENSHOT_DIR names the folder to write them to.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "ui/main_window/tabbed_notebook.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

std::optional<QDir> screenshotFolder() {
    const char* folder = std::getenv("VIMBLE_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0')
        return std::nullopt;
    return QDir(QString::fromLocal8Bit(folder));
}

TEST_F(WindowTest, Screenshots) {
    const std::optional<QDir> out = screenshotFolder();
    if (!out)
        GTEST_SKIP() << "VIMBLE_SCREENSHOT_DIR is not set";
    MainWindow& w = window();
    addLevels(3);
    // The added levels grow straight up along their parents; lean the
    // branches out as a user would on the Angle tab, so the picture shows a
    // crown.
    for (int i = 1; i < model.levels.CountLevels(); ++i)
        model.levels[i].StartAngleProfile.values.fill(140);
    model.levels[1].Length = 3;
    model.levels[2].Length = 1.2;
    w.resize(760, 480);
    dialogs.input_answers.push_back(QStringLiteral("40"));
    w.viewPane().zoomClicked();
    w.levelPage().growClicked();
    ASSERT_TRUE(dialogs.messages.empty());
    w.notebook->setPageIndex(MainWindow::kPropertiesPage);
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out->filePath("main-window.png")));

    w.viewPane().sideViewAction->trigger();
    w.notebook->setPageIndex(MainWindow::kFilePage);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out->filePath("main-window-side.png")));
}

// The window as a designer works in it: a tree turned with the mouse and
// framed by Fit, its counts and seed on the status line.
TEST_F(WindowTest, ScreenshotsOfTheWorkingWindow) {
    const std::optional<QDir> out = screenshotFolder();
    if (!out)
        GTEST_SKIP() << "VIMBLE_SCREENSHOT_DIR is not set";
    MainWindow& w = window();
    addLevels(4);
    // Branches leaning out, with leaves on the twigs.
    for (int i = 1; i < model.levels.CountLevels(); ++i) {
        model.levels[i].StartAngleProfile.values.fill(140);
        model.levels[i].LeafNumber = 4;
    }
    model.levels[1].Length = 3;
    model.levels[2].Length = 1.2;
    model.levels[3].Length = 0.4;
    w.resize(900, 560);
    w.show();
    w.levelPage().growClicked();
    ASSERT_TRUE(dialogs.messages.empty());
    // Turned and tilted with the mouse, then framed.
    ViewArea& view = *w.viewPane().viewArea;
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, {100, 100});
    QTest::mouseMove(&view, {140, 130});
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, {140, 130});
    w.viewPane().fitAction->trigger();
    w.notebook->setPageIndex(MainWindow::kPropertiesPage);
    selectLevel(1);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out->filePath("main-window-fit.png")));
}

}  // namespace
}  // namespace vimble::ui::testing
