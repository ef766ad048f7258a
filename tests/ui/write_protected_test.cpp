// Save, Save as... and Plant... over a file the user made write-protected:
// the window asks first, and replaces it (the protection kept) only on Yes.

#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "tree/level.h"
#include "tree/property_file.h"
#include "tree/safe_file.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// No one has a write bit here, not even the owner. The tests both set this mode and compare the
// whole of it afterwards, so a replacement left with any other permissions fails.
constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// The tests compare this text exactly, so the caption and the path must be spelled as the window
// shows them. Save and Save as share one caption, "Save properties".
std::string question(const char* caption, const std::string& file) {
    return std::string(caption) + ": '" + file + "' is write-protected. Replace it?";
}

TEST_F(WindowTest, SavingOverAWriteProtectedDescriptionAsksFirst) {
    MainWindow& w = window();
    addLevels(1);
    const std::string file = saveAs("oak.dat").toStdString();
    fs::permissions(file, kReadOnly);
    // The window now holds two levels and the file one, so the file's size alone tells whether a
    // save went through.
    addLevels(1);
    for (const bool save_as : {false, true}) {
        SCOPED_TRACE(save_as ? "Save as" : "Save");
        const auto save = [&] {
            if (save_as) {
                dialogs.save_answers.push_back(FileAnswer{QString::fromStdString(file), 1});
                w.filePage().saveAsClicked();
            } else {
                w.filePage().saveClicked();
            }
        };
        // Emptied each round, so the exact comparison below sees just the question this round's
        // refused save asked.
        dialogs.confirmations.clear();
        dialogs.confirm_answers.push_back(false);
        save();
        EXPECT_EQ(dialogs.confirmations, Names{question("Save properties", file)});
        EXPECT_EQ(fs::file_size(file), kLevelImageSize) << "No keeps the file";
        EXPECT_TRUE(dialogs.messages.empty());

        dialogs.confirm_answers.push_back(true);
        save();
        EXPECT_EQ(fs::file_size(file), 2u * kLevelImageSize) << "Yes replaces it";
        EXPECT_EQ(fs::status(file).permissions(), kReadOnly);
        // Back to one level in the file for the next round.
        SaveProperties(file, [] {
            // The level's values do not matter here, as the rounds compare sizes: one level's
            // image after No, two after Yes.
            LevelList one;
            one.AddLevel(0.3L);
            return one;
        }());
    }
}

TEST_F(WindowTest, PlantingOverAWriteProtectedModelAsksFirst) {
    MainWindow& w = window();
    addLevels(1);
    w.levelPage().growClicked();
    const struct {
        const char* chosen;
        const char* protected_file;  // an OBJ model's material file counts too
    } cases[] = {{"tree.cob", "tree.cob"}, {"tree.obj", "tree.mtl"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Known text makes both outcomes visible: it must survive No and be gone after Yes.
        writeFile(path(c.protected_file), "the user's old file");
        fs::permissions(path(c.protected_file), kReadOnly);
        dialogs.confirmations.clear();
        dialogs.save_answers.push_back(FileAnswer{qpath(c.chosen), 1});
        dialogs.confirm_answers.push_back(false);
        w.filePage().plantClicked();
        EXPECT_EQ(dialogs.confirmations,
                  Names{question("Plant tree to disk", path(c.protected_file))});
        EXPECT_EQ(readWholeFile(path(c.protected_file)), "the user's old file");
        // No must stop the whole export: with tree.mtl protected, tree.obj must not appear either.
        // For tree.cob the chosen file is the protected one and exists anyway, so the name
        // comparison exempts it.
        EXPECT_FALSE(fs::exists(path(c.chosen)) && std::string(c.chosen) != c.protected_file);

        // The refused attempt is followed by a fresh click on Plant, so the file is chosen again
        // before the answer Yes.
        dialogs.save_answers.push_back(FileAnswer{qpath(c.chosen), 1});
        dialogs.confirm_answers.push_back(true);
        w.filePage().plantClicked();
        EXPECT_NE(readWholeFile(path(c.protected_file)), "the user's old file");
        EXPECT_EQ(fs::status(path(c.protected_file)).permissions(), kReadOnly);
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

}  // namespace
}  // namespace vimble::ui::testing
