// No change is lost without a question: Close, the close box, New and Get ask
// "Save changes to NAME?" while the levels differ from the last Save or Get,
// and the title says which file is open and whether it has changed.

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <filesystem>
#include <string>
#include <vector>

#include "tree/level.h"
#include "tree/property_file.h"
#include "tree/safe_file.h"
#include "ui/level_page/description_history.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Drives a MainWindow through edits, saves, Get, New and closing, then judges it by its title, the
// dialogs it opened, the levels left in the model and the files on disk. Answers are queued in
// dialogs before the action that uses them: one for the question, and another for the file name
// when Save has to ask for one. The same object records what was asked, so a test can tell a
// silent step from a confirmed one. The close tests go through tryClose, the others click the file
// page.
std::string title(MainWindow& w) {
    return w.windowTitle().toStdString();
}

TEST_F(WindowTest, TheTitleNamesTheFileAndMarksChanges) {
    MainWindow& w = window();
    EXPECT_EQ(title(w), "Vimble ..");
    addLevels(1);
    EXPECT_EQ(title(w), "Vimble .. - (noname)*");
    saveAs("oak.dat");
    EXPECT_EQ(title(w), "Vimble .. - oak.dat");
    addLevels(1);
    EXPECT_EQ(title(w), "Vimble .. - oak.dat*");
    // Undoing back to what was saved is unchanged again.
    w.history().stack().undo();
    EXPECT_EQ(title(w), "Vimble .. - oak.dat");
    w.filePage().newClicked();
    EXPECT_EQ(title(w), "Vimble ..");
    getFile(qpath("oak.dat"));
    EXPECT_EQ(title(w), "Vimble .. - oak.dat");
    EXPECT_TRUE(dialogs.questions.empty()) << "nothing was lost on the way";
}

// Close, as the Close button and the close box both do it.
class CloseTest : public WindowTest {
  protected:
    // True when the window closed.
    bool tryClose() {
        MainWindow& w = window();
        // A window that was never shown is not visible, so without this a refused close would fail
        // the isVisible check below.
        w.show();
        // The spy counts only signals emitted after it is connected, so it has to exist before
        // close() runs.
        QSignalSpy closing(&w, &MainWindow::closing);
        const bool closed = w.close();
        EXPECT_EQ(closed, closing.count() == 1);
        EXPECT_EQ(closed, !w.isVisible());
        return closed;
    }
};

TEST_F(CloseTest, UnchangedClosesWithoutAQuestion) {
    EXPECT_TRUE(tryClose());
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(CloseTest, CancelKeepsTheWindowAndTheLevels) {
    addLevels(2);
    dialogs.question_answers.push_back(SaveAnswer::kCancel);
    EXPECT_FALSE(tryClose());
    EXPECT_EQ(dialogs.questions, Names{"Save changes to (noname)?"});
    EXPECT_EQ(model.levels.CountLevels(), 2);
}

TEST_F(CloseTest, DiscardClosesWithoutSaving) {
    addLevels(1);
    dialogs.question_answers.push_back(SaveAnswer::kDiscard);
    EXPECT_TRUE(tryClose());
    EXPECT_TRUE(dialogs.save_dialogs.empty());
}

TEST_F(CloseTest, SaveAsksForANameWritesAndCloses) {
    addLevels(2);
    dialogs.question_answers.push_back(SaveAnswer::kSave);
    dialogs.save_answers.push_back(FileAnswer{qpath("new.dat"), 1});
    EXPECT_TRUE(tryClose());
    // The file size counts the levels: two levels give exactly 2 * kLevelImageSize bytes.
    EXPECT_EQ(fs::file_size(path("new.dat")), 2u * kLevelImageSize);
}

TEST_F(CloseTest, SaveWhoseDialogIsCancelledKeepsTheWindow) {
    addLevels(1);
    dialogs.question_answers.push_back(SaveAnswer::kSave);
    // An empty optional stands for cancelling the file dialog. Nothing was saved, so the close is
    // called off although the question was answered with Save.
    dialogs.save_answers.push_back(std::nullopt);
    EXPECT_FALSE(tryClose());
    EXPECT_EQ(model.levels.CountLevels(), 1);
}

TEST_F(CloseTest, SaveOverTheOpenFileNamesItAndWritesItInPlace) {
    addLevels(1);
    const QString file = saveAs("elm.dat");
    addLevels(2);
    dialogs.question_answers.push_back(SaveAnswer::kSave);
    EXPECT_TRUE(tryClose());
    EXPECT_EQ(dialogs.questions, Names{"Save changes to elm.dat?"});
    EXPECT_EQ(dialogs.save_dialogs.size(), 1u) << "only the first Save as asked for a name";
    // One level saved first and two added later give 1 + 2 = 3 images, so the file holds all the
    // current levels.
    EXPECT_EQ(fs::file_size(file.toStdString()), 3u * kLevelImageSize);
}

TEST_F(CloseTest, ATypedValueNotYetStoredCountsAsAChangeAndSaveStoresIt) {
    addLevels(1);
    const QString file = saveAs("ash.dat");
    selectLevel(0);
    page().rowEdits[0]->setFocus();
    typeInto(page().rowEdits[0], QStringLiteral("4"));
    dialogs.question_answers.push_back(SaveAnswer::kCancel);
    EXPECT_FALSE(tryClose());
    EXPECT_EQ(dialogs.questions, Names{"Save changes to ash.dat?"});
    EXPECT_EQ(page().rowEdits[0]->text().toStdString(), "4");
    // The cancelled close left the 4 in the edit, so the next close asks again, and Save has to
    // move it into the level before writing.
    dialogs.question_answers.push_back(SaveAnswer::kSave);
    EXPECT_TRUE(tryClose());
    EXPECT_EQ(model.levels[0].MaxDiameter, 4);
    LevelList saved;
    LeafShapes shapes{};
    // Reading the file into a fresh list checks what was written, not just the level in memory.
    LoadProperties(file.toStdString(), saved, shapes);
    EXPECT_EQ(saved[0].MaxDiameter, 4);
}

TEST_F(CloseTest, ATypedValueThatDoesNotStoreStopsSaveButNotDiscard) {
    addLevels(1);
    saveAs("ash.dat");
    selectLevel(0);
    page().rowEdits[0]->setFocus();
    typeInto(page().rowEdits[0], QStringLiteral("four"));
    // Save has to store the typed text first. 'four' does not parse, so the message appears and
    // the window stays open.
    dialogs.question_answers.push_back(SaveAnswer::kSave);
    EXPECT_FALSE(tryClose());
    EXPECT_EQ(dialogs.texts(), Names{"'four' is not a valid floating point value"});
    dialogs.question_answers.push_back(SaveAnswer::kDiscard);
    EXPECT_TRUE(tryClose());
}

TEST_F(WindowTest, GetAsksFirstAndEachAnswerDoesWhatItSays) {
    MainWindow& w = window();
    addLevels(1);
    const QString birch = saveAs("birch.dat");
    w.filePage().newClicked();
    addLevels(3);
    const std::string unsaved = "Save changes to (noname)?";

    // Cancel: no dialog, nothing changes.
    dialogs.question_answers.push_back(SaveAnswer::kCancel);
    w.filePage().getClicked();
    EXPECT_TRUE(dialogs.open_dialogs.empty());
    EXPECT_EQ(model.levels.CountLevels(), 3);

    // Save: the levels are written first, under a name asked for, then read
    // the file chosen.
    dialogs.question_answers.push_back(SaveAnswer::kSave);
    dialogs.save_answers.push_back(FileAnswer{qpath("three.dat"), 1});
    // birch.dat holds one level, so the count going from 3 to 1 shows that the chosen file was
    // read after the save.
    getFile(birch);
    EXPECT_EQ(fs::file_size(path("three.dat")), 3u * kLevelImageSize);
    EXPECT_EQ(model.levels.CountLevels(), 1);

    // Discard: the changed levels go and the file is read.
    addLevels(1);
    dialogs.question_answers.push_back(SaveAnswer::kDiscard);
    getFile(qpath("three.dat"));
    EXPECT_EQ(model.levels.CountLevels(), 3);
    // Two levels were in memory and one on disk; a size of one image proves the added level was
    // not written.
    EXPECT_EQ(fs::file_size(birch.toStdString()), kLevelImageSize) << "not saved";

    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(dialogs.questions, (Names{unsaved, unsaved, "Save changes to birch.dat?"}));
    // at(0) would throw on an empty list, but the streamed part runs only when the check fails,
    // and then there is a message.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().at(0);
}

TEST_F(WindowTest, NewAsksAndCancelKeepsTheLevels) {
    MainWindow& w = window();
    addLevels(2);
    dialogs.question_answers.push_back(SaveAnswer::kCancel);
    w.filePage().newClicked();
    EXPECT_EQ(model.levels.CountLevels(), 2);
    dialogs.question_answers.push_back(SaveAnswer::kDiscard);
    w.filePage().newClicked();
    EXPECT_TRUE(model.levels.empty());
    EXPECT_EQ(dialogs.questions.size(), 2u);
}

TEST_F(WindowTest, ASaveThatFailsKeepsTheWork) {
    MainWindow& w = window();
    addLevels(1);
    dialogs.question_answers.push_back(SaveAnswer::kSave);
    // The folder is missing, so the write fails after Save was chosen. New must then stop, or it
    // would clear levels that exist nowhere else.
    dialogs.save_answers.push_back(FileAnswer{qpath("no-such-folder/x.dat"), 1});
    w.filePage().newClicked();
    EXPECT_EQ(model.levels.CountLevels(), 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Message::kError);
}

}  // namespace
}  // namespace vimble::ui::testing
