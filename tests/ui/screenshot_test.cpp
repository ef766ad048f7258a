// Pictures of the main window for the documentation, made only when
// VIMBLE_SCREENSHOT_DIR names the folder to write them to.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdlib>

#include "ui/tabbed_notebook.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

TEST_F(WindowTest, Screenshots) {
    const char* folder = std::getenv("VIMBLE_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "VIMBLE_SCREENSHOT_DIR is not set";
    TMain& w = window();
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
    w.Zoom1Click();
    w.BitBtn10Click();
    ASSERT_TRUE(dialogs.messages.empty());
    w.TabbedNotebook1->setPageIndex(TMain::kPropertiesPage);
    w.show();
    QApplication::processEvents();
    const QDir out(QString::fromLocal8Bit(folder));
    EXPECT_TRUE(w.grab().save(out.filePath("main-window.png")));

    w.Side1->trigger();
    w.TabbedNotebook1->setPageIndex(TMain::kFilePage);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out.filePath("main-window-side.png")));
}

}  // namespace
}  // namespace vimble::ui::testing
