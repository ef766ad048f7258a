// F1 in the editor windows shows their topics, as it does in the main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "scripted_dialogs.h"
#include "tree/profile.h"
#include "ui/editors/profile_editor.h"
#include "ui/help/help_context.h"
#include "ui/help/help_key.h"
#include "ui/settings/program_settings.h"

namespace vimble::ui::testing {
namespace {

void pressF1(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F1);
}

TEST(HelpKey, ProfileEditorShowsItsTopic) {
    GeneratorSettings generators;
    bool point_draw = true;
    ScriptedDialogs dialogs;
    RecordingHelp help;
    Tslider slider(generators, point_draw, dialogs);
    installHelpKey(slider, help);
    pressF1(slider);
    EXPECT_EQ(help.shown, std::vector<int>{kHelpProfileEditor});
}

}  // namespace
}  // namespace vimble::ui::testing
