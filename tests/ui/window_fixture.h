#pragma once
// A main window on scripted dialogs, with its settings file in a fresh
// temporary folder. The window is made on first use, so a test can prepare
// the settings file before it starts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "scripted_dialogs.h"
#include "scripted_editors.h"
#include "tree/random.h"
#include "ui/file_page/file_page.h"
#include "ui/level_page/level_page.h"
#include "ui/level_page/property_page.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/model.h"
#include "ui/main_window/status_line.h"
#include "ui/main_window/tabbed_notebook.h"
#include "ui/main_window/window_layout.h"
#include "ui/preview/preview_view.h"
#include "ui/view_pane/view_area.h"
#include "ui/view_pane/view_pane.h"

namespace vimble::ui::testing {

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override {
        window_.reset();
        EXPECT_TRUE(dialogs.input_answers.empty()) << "input answers left over";
        EXPECT_TRUE(dialogs.open_answers.empty()) << "open answers left over";
        EXPECT_TRUE(dialogs.save_answers.empty()) << "save answers left over";
        EXPECT_TRUE(dialogs.question_answers.empty()) << "question answers left over";
        EXPECT_TRUE(dialogs.choose_answers.empty()) << "choices left over";
        EXPECT_TRUE(profile_editor.answers.empty()) << "profile editor answers left over";
        EXPECT_TRUE(leaf_editor.answers.empty()) << "leaf editor answers left over";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "busy cursor left on";
    }

    MainWindow& window() {
        if (!window_) {
            window_ = std::make_unique<MainWindow>(model, dialogs, help, settingsPath());
            window_->levelPage().setEditors(&profile_editor, &leaf_editor);
        }
        return *window_;
    }
    // Destroys the window as the end of the program does; it writes the settings.
    void closeWindow() { window_.reset(); }

    std::string settingsPath() const { return path("Vimble.Ini"); }
    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
    QString qpath(const char* name) const { return dir_.filePath(name); }

    void writeFile(const std::string& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        ASSERT_TRUE(out.good());
    }

    // The view area as it paints now.
    QImage renderView() {
        ViewArea& view = *window().viewPane().viewArea;
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(Qt::red);
        view.render(&image);
        return image;
    }

    void addLevels(int n) {
        for (int i = 0; i < n; ++i)
            window().levelPage().addClicked();
    }
    // Three levels whose branches lean out from their parents, each carrying
    // `leaf_number` leaves of the first type: a tree that spreads, so its
    // shape shows the seed it grew from.
    void addBranchingLevels(int16_t leaf_number) {
        addLevels(3);
        for (int i = 1; i < 3; ++i) {
            model.levels[i].StartAngleProfile.values.fill(140);
            model.levels[i].LeafNumber = leaf_number;
        }
    }

    // Saves the level list through Save as under `name` in the temporary folder.
    QString saveAs(const char* name) {
        const QString file = qpath(name);
        dialogs.save_answers.push_back(FileAnswer{file, 1});
        window().filePage().saveAsClicked();
        return file;
    }
    // Get... of a file in the temporary folder.
    void getFile(const QString& file) {
        dialogs.open_answers.push_back(FileAnswer{file, 1});
        window().filePage().getClicked();
    }

    // The window on screen and active, for what needs the focus or shortcuts.
    void showActive() {
        MainWindow& w = window();
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // The property rows below the level list, and what the user does there.
    PropertyPage& page() { return *window().levelPage().propertyPage; }
    void selectLevel(int row) { window().levelPage().levelList->setCurrentRow(row); }
    void chooseTab(int t) { page().tabSet->setCurrentIndex(t); }
    // Replaces the box's text by typing, as the user does; no key is pressed after.
    static void typeInto(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }

    Model model{Random(20240611)};
    ScriptedDialogs dialogs;
    RecordingHelp help;
    ScriptedProfileEditor profile_editor;
    ScriptedLeafEditor leaf_editor;

  private:
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> window_;
};

inline bool isBlack(QRgb pixel) {
    return qRed(pixel) < 64 && qGreen(pixel) < 64 && qBlue(pixel) < 64;
}
inline bool isWhite(QRgb pixel) {
    return pixel == qRgb(255, 255, 255);
}

}  // namespace vimble::ui::testing
