// New, Get..., Save, Save as... and Plant... on the File page.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tree/level.h"
#include "tree/safe_file.h"
#include "ui/main_window/tabbed_notebook.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Builds the dialog's answer for a picked name, with filter entry 1. Entries count from 1, so in
// the Plant dialog this is COB; a test that needs another entry overwrites filter_index
// afterwards.
FileAnswer chosen(const QString& name) {
    return FileAnswer{name, 1};
}

// The label is the tests' witness of which file Save would write to: it shows the full path, or
// (noname) while there is none and Save must ask.
std::string label3(MainWindow& w) {
    return w.filePage().fileNameLabel->text().toStdString();
}

TEST_F(WindowTest, SaveRightAfterStartWithNoLevelsWarnsWithoutADialog) {
    MainWindow& w = window();
    QTest::mouseClick(w.filePage().saveButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), Names{"No properties set."});
    EXPECT_TRUE(dialogs.save_dialogs.empty());
    EXPECT_EQ(label3(w), "(noname)");
}

TEST_F(WindowTest, SaveRightAfterStartAsksForANameLikeSaveAs) {
    MainWindow& w = window();
    addLevels(2);
    const QString file = qpath("oak.dat");
    dialogs.save_answers.push_back(chosen(file));
    w.filePage().saveClicked();
    ASSERT_EQ(dialogs.save_dialogs.size(), 1u);
    const FileDialogSettings& dialog = dialogs.save_dialogs[0];
    EXPECT_EQ(dialog.title.toStdString(), "Save properties");
    ASSERT_EQ(dialog.filters.size(), 1u);
    EXPECT_EQ(dialog.filters[0].label.toStdString(), "Tree properties *.dat");
    EXPECT_EQ(dialog.filters[0].pattern.toStdString(), "*.dat");
    EXPECT_EQ(dialog.default_extension.toStdString(), "dat");
    // The file is the level images and nothing else, no header or trailer, so two levels give
    // exactly twice the image size.
    EXPECT_EQ(fs::file_size(file.toStdString()), 2u * kLevelImageSize);
    EXPECT_EQ(label3(w), file.toStdString());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, CancelledSaveAsChangesNothing) {
    MainWindow& w = window();
    addLevels(1);
    dialogs.save_answers.push_back(std::nullopt);
    w.filePage().saveAsClicked();
    EXPECT_EQ(label3(w), "(noname)");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, GetThenSaveRewritesTheFileWithoutADialog) {
    MainWindow& w = window();
    addLevels(3);
    const QString file = qpath("elm.dat");
    dialogs.save_answers.push_back(chosen(file));
    w.filePage().saveAsClicked();
    w.filePage().newClicked();  // New
    ASSERT_EQ(w.levelPage().levelList->count(), 0);

    dialogs.open_answers.push_back(chosen(file));
    QTest::mouseClick(w.filePage().getButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.open_dialogs.size(), 1u);
    EXPECT_EQ(dialogs.open_dialogs[0].title.toStdString(), "Tree properties");
    EXPECT_EQ(label3(w), file.toStdString());
    EXPECT_EQ(w.notebook->pageIndex(), MainWindow::kPropertiesPage);
    EXPECT_EQ(w.levelPage().levelList->count(), 3);
    EXPECT_EQ(w.levelPage().levelList->item(2)->text().toStdString(), "Branch3");
    EXPECT_FALSE(model.levels.currentIndex().has_value());

    // One more level, then Save: the same file, no dialog.
    w.levelPage().addClicked();
    // The Save as at the top has already opened one dialog, so Save is judged by the count not
    // growing rather than by an empty list.
    const std::size_t save_dialogs = dialogs.save_dialogs.size();
    w.filePage().saveClicked();
    EXPECT_EQ(dialogs.save_dialogs.size(), save_dialogs);
    // Three levels read plus one added. Save replaces the content: appending to the old three
    // would have given seven images.
    EXPECT_EQ(fs::file_size(file.toStdString()), 4u * kLevelImageSize);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowTest, GetDiscardsTheGrownTree) {
    MainWindow& w = window();
    addLevels(1);
    const QString file = qpath("ash.dat");
    dialogs.save_answers.push_back(chosen(file));
    w.filePage().saveAsClicked();
    w.levelPage().growClicked();
    ASSERT_FALSE(model.segments.empty());
    dialogs.open_answers.push_back(chosen(file));
    w.filePage().getClicked();
    EXPECT_TRUE(model.segments.empty());
}

TEST_F(WindowTest, FailedGetShowsTheLevelsReadSoFarUnderNoName) {
    MainWindow& w = window();
    addLevels(2);
    const QString good = qpath("good.dat");
    dialogs.save_answers.push_back(chosen(good));
    w.filePage().saveAsClicked();
    // A successful Get turns to the Properties page. Starting from the File page lets the check
    // below show that a failed one stays where it was.
    w.notebook->setPageIndex(MainWindow::kFilePage);

    // One complete record and a torn one.
    const std::string bytes = readWholeFile(good.toStdString());
    const QString torn = qpath("torn.dat");
    // The reader gets the first level whole and then runs out of bytes 100 into the second.
    writeFile(torn.toStdString(), bytes.substr(0, kLevelImageSize + 100));
    dialogs.open_answers.push_back(chosen(torn));
    w.filePage().getClicked();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Message::kError);
    // The levels are not those of good.dat any more: Save must ask for a name.
    EXPECT_EQ(label3(w), "(noname)");
    EXPECT_EQ(w.notebook->pageIndex(), MainWindow::kFilePage);
    // One, not two: the levels of good.dat are gone, and the torn record adds none.
    EXPECT_EQ(model.levels.CountLevels(), 1);
    EXPECT_EQ(w.levelPage().levelList->count(), 1);
}

TEST_F(WindowTest, GetOfAMissingFileReportsAndKeepsTheLabel) {
    MainWindow& w = window();
    dialogs.open_answers.push_back(chosen(qpath("missing.dat")));
    w.filePage().getClicked();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(label3(w), "(noname)");
    EXPECT_EQ(w.levelPage().levelList->count(), 0);
}

TEST_F(WindowTest, CancelledGetChangesNothing) {
    MainWindow& w = window();
    addLevels(2);
    // A selection is made so that its loss would show: a completed Get leaves no level selected.
    w.levelPage().levelList->setCurrentRow(1);
    dialogs.open_answers.push_back(std::nullopt);
    w.filePage().getClicked();
    EXPECT_EQ(model.levels.CountLevels(), 2);
    EXPECT_EQ(model.levels.currentIndex(), 1);
    EXPECT_EQ(label3(w), "(noname)");
}

TEST_F(WindowTest, NewClearsEverythingAndTheNextSaveAsksAgain) {
    MainWindow& w = window();
    addLevels(2);
    const QString file = qpath("fir.dat");
    dialogs.save_answers.push_back(chosen(file));
    w.filePage().saveAsClicked();
    w.levelPage().growClicked();
    w.notebook->setPageIndex(MainWindow::kFilePage);

    QTest::mouseClick(w.filePage().newButton, Qt::LeftButton);
    EXPECT_EQ(label3(w), "(noname)");
    EXPECT_TRUE(model.levels.empty());
    EXPECT_TRUE(model.segments.empty());
    EXPECT_EQ(w.levelPage().levelList->count(), 0);
    EXPECT_EQ(w.notebook->pageIndex(), MainWindow::kPropertiesPage);

    w.levelPage().addClicked();
    dialogs.save_answers.push_back(std::nullopt);
    w.filePage().saveClicked();
    EXPECT_EQ(dialogs.save_dialogs.size(), 2u);
}

TEST_F(WindowTest, SaveOfAnEmptiedListWarnsAndLeavesTheFile) {
    MainWindow& w = window();
    addLevels(1);
    const QString file = qpath("yew.dat");
    dialogs.save_answers.push_back(chosen(file));
    w.filePage().saveAsClicked();
    w.levelPage().levelList->setCurrentRow(0);
    w.levelPage().deleteClicked();  // the only level: the list is empty, the label stays
    ASSERT_EQ(label3(w), file.toStdString());
    w.filePage().saveClicked();
    EXPECT_EQ(dialogs.texts(), Names{"No properties set."});
    // Still the one image saved earlier: Save with an empty list does not cut the file to nothing.
    EXPECT_EQ(fs::file_size(file.toStdString()), kLevelImageSize);
}

TEST_F(WindowTest, AFailedSaveReportsAndKeepsTheLabel) {
    MainWindow& w = window();
    addLevels(1);
    // The folder does not exist, so the write fails after a name has been chosen. The label takes
    // the name after a successful write, not on the choice.
    dialogs.save_answers.push_back(chosen(qpath("no-such-folder/x.dat")));
    w.filePage().saveAsClicked();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Message::kError);
    EXPECT_EQ(label3(w), "(noname)");
}

// ------------------------------------------------------------------ Plant...

TEST_F(WindowTest, PlantWithNoTreeWarnsWithoutADialog) {
    MainWindow& w = window();
    addLevels(1);
    QTest::mouseClick(w.filePage().plantButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), Names{"No tree grown. Try with grow button on properties page."});
    EXPECT_TRUE(dialogs.save_dialogs.empty());
}

constexpr const char* kCob = "Caligari V00.01ALH";
constexpr const char* kDxf = "  0\nSECTION";
constexpr const char* kObj = "# Vimble tree";

// One row of the table below. With written null, starts is null as well and must not be read; the
// test branches on written first.
struct PlantCase {
    const char* name;
    const char* chosen;   // the name the dialog returns, in the temporary folder
    int filter;           // the filter entry chosen in the dialog
    const char* written;  // the file that must exist afterwards, or nullptr
    const char* starts;   // how the written file begins
};

// WindowTest brings the window and the scripted dialogs, WithParamInterface only the parameter.
// The leading colons are needed: inside vimble::ui::testing a plain testing would name this
// namespace, not GoogleTest's.
class PlantTest : public WindowTest, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(PlantTest, TheChosenNameDecidesWhatIsWritten) {
    const PlantCase& c = GetParam();
    MainWindow& w = window();
    addLevels(2);
    w.levelPage().growClicked();
    FileAnswer answer = chosen(qpath(c.chosen));
    answer.filter_index = c.filter;
    dialogs.save_answers.push_back(answer);
    w.filePage().plantClicked();

    ASSERT_EQ(dialogs.save_dialogs.size(), 1u);
    const FileDialogSettings& dialog = dialogs.save_dialogs[0];
    EXPECT_EQ(dialog.title.toStdString(), "Plant tree to disk");
    EXPECT_EQ(dialog.file_name.toStdString(), "tree");
    EXPECT_EQ(dialog.default_extension.toStdString(), "cob");
    // COB and DXF first, where they always were; then the newer formats.
    std::vector<std::string> filters;
    for (const FileFilter& filter : dialog.filters)
        filters.push_back(filter.label.toStdString() + " " + filter.pattern.toStdString());
    // The order matters beyond looks: filter_index numbers these entries from 1, so the case with
    // filter 3 and the name tree must end in tree.obj.
    EXPECT_EQ(filters, (Names{"Caligari Object COB *.cob", "Autocad DXF *.dxf",
                              "Wavefront OBJ *.obj", "glTF 2.0 binary *.glb"}));
    EXPECT_TRUE(dialogs.messages.empty());

    // The whole folder is listed, not just the expected name looked up, so that a stray extra file
    // fails the test. Vimble.Ini is skipped as no output of Plant.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(qpath("").toStdString()))
        if (entry.path().filename() != "Vimble.Ini")
            files.push_back(entry.path().filename().string());
    // An extension that is no known format writes nothing, and does so silently: the check above
    // has already found no message. For model.txt, filter entry 1 does not turn it into a COB.
    if (c.written == nullptr) {
        EXPECT_TRUE(files.empty());
    } else {
        // OBJ comes with its material file and the bark's two pictures
        // beside it (this tree has no leaves, so no leaf pictures).
        EXPECT_NE(std::find(files.begin(), files.end(), c.written), files.end()) << c.written;
        // Compares the pointers, not the text, so an OBJ case must pass kObj itself; the same
        // words typed out again could count as another format.
        EXPECT_EQ(files.size(), c.starts == kObj ? 4u : 1u);
        // Searching backwards from position 0 can match only at the very start, so the result is 0
        // for a right beginning and npos otherwise.
        EXPECT_EQ(readWholeFile(path(c.written)).rfind(c.starts, 0), 0u) << c.written;
    }
}

// Added extensions are upper case for COB and DXF and lower case for obj and glb, while a typed
// name keeps its own case. A .COB inside the name is enough, so a.COB.txt is written as COB
// despite its ending.
INSTANTIATE_TEST_SUITE_P(
    Names, PlantTest,
    ::testing::Values(PlantCase{"NoExtensionGetsCob", "tree", 1, "tree.COB", kCob},
                      PlantCase{"NoExtensionGetsDxf", "tree", 2, "tree.DXF", kDxf},
                      PlantCase{"NoExtensionGetsObj", "tree", 3, "tree.obj", kObj},
                      PlantCase{"NoExtensionGetsGlb", "tree", 4, "tree.glb", "glTF"},
                      PlantCase{"UpperCase", "MODEL.cob", 1, "MODEL.cob", kCob},
                      PlantCase{"MixedCase", "model.Cob", 1, "model.Cob", kCob},
                      // The extension decides, not the filter entry.
                      PlantCase{"ExtensionOverFilter", "model.GLB", 1, "model.GLB", "glTF"},
                      PlantCase{"CobAnywhere", "a.COB.txt", 1, "a.COB.txt", kCob},
                      PlantCase{"OtherExtension", "model.txt", 1, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<PlantCase>& case_info) {
        // GoogleTest accepts letters, digits and underscores here and wants each name once, so a
        // new case needs a unique name without spaces.
        return std::string(case_info.param.name);
    });

TEST_F(WindowTest, PlantStartsFromTreeEveryTimeAndCancelWritesNothing) {
    MainWindow& w = window();
    addLevels(1);
    w.levelPage().growClicked();
    dialogs.save_answers.push_back(chosen(qpath("first")));
    w.filePage().plantClicked();
    dialogs.save_answers.push_back(std::nullopt);
    w.filePage().plantClicked();
    ASSERT_EQ(dialogs.save_dialogs.size(), 2u);
    // The name planted before, first, is not offered again.
    EXPECT_EQ(dialogs.save_dialogs[1].file_name.toStdString(), "tree");
    EXPECT_TRUE(fs::exists(path("first.COB")));
}

TEST_F(WindowTest, PlantIntoADottedFolderStillAddsTheExtension) {
    MainWindow& w = window();
    addLevels(1);
    w.levelPage().growClicked();
    fs::create_directory(path("v1.2"));
    // The dot lies in the folder's name. Were the extension sought in the whole path, 2/tree would
    // pass for one and no .COB would be added.
    dialogs.save_answers.push_back(chosen(qpath("v1.2/tree")));
    w.filePage().plantClicked();
    EXPECT_TRUE(fs::exists(path("v1.2/tree.COB")));
}

TEST_F(WindowTest, PlantAfterAFailedGrowIsRefused) {
    // The partial tree stays on screen, but it is not what the levels grow.
    MainWindow& w = window();
    addLevels(2);
    // The bad count sits in the second level, so the first still grows and leaves a partial tree.
    model.levels[1].LengthCuts = -1;
    w.levelPage().growClicked();
    // There must be something on screen, or the refusal could be explained by an empty tree.
    ASSERT_GT(model.segments.size(), 1u);
    // Drops whatever the failed Grow reported, leaving the texts below to Plant alone.
    dialogs.messages.clear();
    w.filePage().plantClicked();
    EXPECT_EQ(dialogs.texts(), Names{"No tree grown. Try with grow button on properties page."});
    EXPECT_TRUE(dialogs.save_dialogs.empty());
}

TEST_F(WindowTest, AFailedPlantIsReported) {
    MainWindow& w = window();
    addLevels(1);
    w.levelPage().growClicked();
    dialogs.save_answers.push_back(chosen(qpath("no-such-folder/tree.cob")));
    w.filePage().plantClicked();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Message::kError);
}

}  // namespace
}  // namespace vimble::ui::testing
