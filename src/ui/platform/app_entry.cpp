#include "ui/platform/app_entry.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "tree/random.h"
#include "ui/editors/leaf_shape_editor.h"
#include "ui/editors/profile_editor.h"
#include "ui/file_page/file_page.h"
#include "ui/help/help_key.h"
#include "ui/help/help_window.h"
#include "ui/level_page/level_page.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/model.h"
#include "ui/platform/hint_style.h"
#include "ui/platform/qt_dialogs.h"
#include "ui/settings/program_settings.h"

namespace vimble::ui {

namespace {

// Qt aborts when it finds no display to open a window on; say it plainly
// instead, and point at the commands that need none.
bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

}  // namespace

int runMainWindow(int argc, char** argv, const SampleSource& samples) {
    if (!haveDisplay()) {
        std::cerr << "vimble: no display to open the main window on (DISPLAY is not set); "
                     "see \"vimble --help\" for the commands that need none\n";
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vimble"));
    QApplication::setStyle(new HintPauseStyle);  // the application owns the style
    // Every run grows different trees from the same properties.
    Model model(Random::fromClock());
    QtDialogs dialogs;
    HelpWindow help;
    int exit_code = 0;
    {
        MainWindow window(model, dialogs, help, settingsFilePath());
        dialogs.setOwner(&window);
        window.filePage().setSamples(&samples);
        // The two editors are made after the main window, which has read
        // their settings, and live, hidden, until the end of the run. They
        // go before the window does, which then writes what they changed.
        Tslider slider(model.generators, model.PointDraw, dialogs, &window);
        TLeafset leafset(model.leafGrid, dialogs, &window);
        window.levelPage().setEditors(&slider, &leafset);
        installHelpKey(slider, help);
        installHelpKey(leafset, help);
        // Close and the close box end the program; the help window, if open,
        // goes with it.
        QObject::connect(&window, &MainWindow::closing, &app, &QCoreApplication::quit);
        window.show();
        exit_code = QApplication::exec();
        // The window is destroyed here and writes the settings file.
    }
    return exit_code;
}

}  // namespace vimble::ui
