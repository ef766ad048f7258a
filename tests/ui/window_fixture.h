#pragma once
// A main window on scripted dialogs, with its settings file in a fresh
// temporary folder. The window is made on first use, so a test can prepare
// the settings file before it starts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>

#include "scripted_dialogs.h"
#include "tree/random.h"
#include "ui/main_window.h"
#include "ui/model.h"
#include "ui/view_area.h"

namespace vimble::ui::testing {

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override {
        window_.reset();
        EXPECT_TRUE(dialogs.input_answers.empty()) << "input answers left over";
        EXPECT_TRUE(dialogs.open_answers.empty()) << "open answers left over";
        EXPECT_TRUE(dialogs.save_answers.empty()) << "save answers left over";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "busy cursor left on";
    }

    TMain& window() {
        if (!window_)
            window_ = std::make_unique<TMain>(model, dialogs, help, settingsPath());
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
        ViewArea& view = *window().ViewArea1;
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(Qt::red);
        view.render(&image);
        return image;
    }

    void addLevels(int n) {
        for (int i = 0; i < n; ++i)
            window().BitBtn5Click();
    }

    Model model{Random(20240611)};
    ScriptedDialogs dialogs;
    RecordingHelp help;

  private:
    QTemporaryDir dir_;
    std::unique_ptr<TMain> window_;
};

inline bool isBlack(QRgb pixel) {
    return qRed(pixel) < 64 && qGreen(pixel) < 64 && qBlue(pixel) < 64;
}
inline bool isWhite(QRgb pixel) {
    return pixel == qRgb(255, 255, 255);
}

}  // namespace vimble::ui::testing
