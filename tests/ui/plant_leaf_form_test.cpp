// How Plant makes the leaves: the dialog's "Leaves:" list, preselected from
// the settings file and kept there, and the choice reaching the model that
// is written.

#include <gmock/gmock.h>

#include <QComboBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tree/safe_file.h"
#include "ui/file_page/plant_dialog.h"
#include "ui/main_window/status_line.h"
#include "ui/platform/qt_dialogs.h"
#include "ui/settings/program_settings.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Each;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int kOutlines = 0;
constexpr int kCards = 1;

// The corners of every face after "o Leaf", up to the next object.
std::vector<int> leafFaceCorners(const std::string& obj) {
    std::vector<int> corners;
    std::istringstream lines(obj);
    bool in_leaf = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("o ", 0) == 0)
            in_leaf = line == "o Leaf";
        else if (in_leaf && line.rfind("f ", 0) == 0) {
            std::istringstream words(line.substr(2));
            int n = 0;
            for (std::string word; words >> word;)
                ++n;
            corners.push_back(n);
        }
    }
    return corners;
}

int64_t objVertexRows(const std::string& obj) {
    int64_t n = 0;
    std::istringstream lines(obj);
    for (std::string line; std::getline(lines, line);)
        n += line.rfind("v ", 0) == 0;
    return n;
}

// The vertices of the mesh `name` in a glb file: its primitives' POSITION
// accessors summed; -1 when the file has no such mesh.
int64_t glbMeshVertices(const std::string& glb, const char* name) {
    EXPECT_GE(glb.size(), 20u);
    EXPECT_EQ(glb.compare(0, 4, "glTF"), 0);
    uint32_t json_length = 0;
    std::memcpy(&json_length, glb.data() + 12, 4);
    EXPECT_LE(20u + json_length, glb.size());
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray(glb.data() + 20, json_length)).object();
    const QJsonArray accessors = json["accessors"].toArray();
    for (const QJsonValue& mesh : json["meshes"].toArray()) {
        if (mesh["name"].toString() != QLatin1String(name))
            continue;
        int64_t vertices = 0;
        for (const QJsonValue& primitive : mesh["primitives"].toArray()) {
            const int accessor = primitive["attributes"]["POSITION"].toInt();
            vertices += accessors[accessor]["count"].toInteger();
        }
        return vertices;
    }
    return -1;
}

// "Planted x: 123 vertices, 45 faces": the vertices.
int64_t plantedVertices(MainWindow& w) {
    const std::string shown = w.statusLine->shownText().toStdString();
    const std::size_t colon = shown.rfind(": ");
    EXPECT_NE(colon, std::string::npos) << shown;
    return std::stoll(shown.substr(colon + 2));
}

class PlantLeafFormTest : public WindowTest {
  protected:
    // Three levels that branch and carry leaves of the first type.
    void growLeafyTree() {
        addBranchingLevels(4);
        window().levelPage().growClicked();
        ASSERT_TRUE(dialogs.messages.empty());
    }
    // Plants through the dialog under `name`; `choice` as the dialog
    // answers it, nothing for the answer that leaves it as offered.
    void plant(const char* name, std::optional<int> choice) {
        FileAnswer answer{qpath(name), 1};
        if (choice)
            answer.choices = {*choice};
        dialogs.save_answers.push_back(answer);
        window().filePage().plantClicked();
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    }
    // The "Leaves:" list of the last Plant dialog and its preselection.
    int offeredChoice() {
        EXPECT_FALSE(dialogs.save_dialogs.empty());
        const std::vector<FileDialogChoice>& choices = dialogs.save_dialogs.back().choices;
        EXPECT_GT(choices.size(), kLeavesChoice);
        return choices.size() > kLeavesChoice ? choices[kLeavesChoice].selected : -1;
    }
    // The outline's corners of the levels' leaf type, which is not a
    // card's four, so that the two forms tell apart.
    int outlineCorners() const { return model.shapes[0].LastPoint + 1; }
};

TEST_F(PlantLeafFormTest, TheDialogOffersOutlinesFirstAndPreselectsThem) {
    growLeafyTree();
    plant("outline.obj", std::nullopt);
    ASSERT_EQ(dialogs.save_dialogs.size(), 1u);
    ASSERT_GT(dialogs.save_dialogs[0].choices.size(), kLeavesChoice);
    const FileDialogChoice* choice = &dialogs.save_dialogs[0].choices[kLeavesChoice];
    EXPECT_EQ(choice->label.toStdString(), "&Leaves:");
    ASSERT_EQ(choice->items.size(), 2);
    EXPECT_EQ(choice->items[kOutlines].toStdString(), "Outlines");
    EXPECT_TRUE(choice->items[kCards].startsWith(QStringLiteral("Cards")));
    EXPECT_EQ(choice->selected, kOutlines);
    EXPECT_TRUE(choice->tool_tip.contains(QStringLiteral("COB files keep their outlines")));
    // The properties dialogs ask nothing of the kind.
    EXPECT_TRUE(window().filePage().getFileDialog.choices.empty());
    EXPECT_TRUE(window().filePage().saveFileDialog.choices.empty());
}

// Cards are one quad a leaf, in OBJ and glTF alike, for the same leaves the
// outlines have; the status line counts the corners that were written.
TEST_F(PlantLeafFormTest, CardsChosenInTheDialogAreWhatIsWritten) {
    growLeafyTree();
    ASSERT_NE(outlineCorners(), 4);

    plant("outline.obj", std::nullopt);
    const std::string outline_obj = readWholeFile(path("outline.obj"));
    const std::vector<int> outlines = leafFaceCorners(outline_obj);
    ASSERT_FALSE(outlines.empty());
    EXPECT_THAT(outlines, Each(outlineCorners()));
    EXPECT_EQ(plantedVertices(window()), objVertexRows(outline_obj));

    plant("cards.obj", kCards);
    const std::string cards_obj = readWholeFile(path("cards.obj"));
    EXPECT_EQ(leafFaceCorners(cards_obj), std::vector<int>(outlines.size(), 4));
    EXPECT_EQ(plantedVertices(window()), objVertexRows(cards_obj));
    const int64_t leaves = static_cast<int64_t>(outlines.size());
    EXPECT_EQ(objVertexRows(outline_obj) - objVertexRows(cards_obj),
              leaves * (outlineCorners() - 4));

    // The dialog offers cards again; taken as offered, they stay.
    plant("cards.glb", std::nullopt);
    EXPECT_EQ(offeredChoice(), kCards);
    EXPECT_EQ(glbMeshVertices(readWholeFile(path("cards.glb")), "Leaf"), 4 * leaves);
    plant("outline.glb", kOutlines);
    EXPECT_EQ(glbMeshVertices(readWholeFile(path("outline.glb")), "Leaf"),
              outlineCorners() * leaves);
}

TEST_F(PlantLeafFormTest, CobKeepsItsOutlinesWhenCardsAreChosen) {
    growLeafyTree();
    plant("outline.cob", std::nullopt);
    plant("cards.cob", kCards);
    EXPECT_EQ(readWholeFile(path("cards.cob")), readWholeFile(path("outline.cob")));
    // The choice is kept all the same, for the next model.
    plant("next.obj", std::nullopt);
    EXPECT_EQ(offeredChoice(), kCards);
}

TEST_F(PlantLeafFormTest, ACancelledDialogKeepsTheChoiceAsItWas) {
    growLeafyTree();
    plant("cards.obj", kCards);
    dialogs.save_answers.push_back(std::nullopt);
    window().filePage().plantClicked();
    plant("again.obj", std::nullopt);
    EXPECT_EQ(offeredChoice(), kCards);
}

// ------------------------------------------------------------------ settings

// The leaf form is the program's own key: a file that never chose cards is
// byte for byte what it was, and cards add a section after all the others.
TEST_F(PlantLeafFormTest, TheSettingsFileKeepsCardsAfterEverythingElse) {
    for (const bool placed : {false, true}) {
        ProgramSettings outlines;
        outlines.window.placed = placed;
        outlines.window.Width = outlines.window.Height = 300;
        writeSettings(settingsPath(), outlines);
        const std::string before = readWholeFile(settingsPath());
        EXPECT_EQ(before.find("[Plant]"), std::string::npos) << before;
        EXPECT_EQ(readSettings(settingsPath()).plant.leaves, LeafForm::kOutline);

        ProgramSettings cards = outlines;
        cards.plant.leaves = LeafForm::kCard;
        writeSettings(settingsPath(), cards);
        EXPECT_EQ(readWholeFile(settingsPath()), before + "\n[Plant]\nLeafForm=card\n");
        EXPECT_EQ(readSettings(settingsPath()).plant.leaves, LeafForm::kCard);
    }
}

TEST_F(PlantLeafFormTest, OnlyCardSpelledInAnyCaseReadsAsCards) {
    const struct {
        const char* text;
        LeafForm leaves;
    } cases[] = {
        {"[Plant]\nLeafForm=card\n", LeafForm::kCard},
        {"[plant]\nleafform=CARD\n", LeafForm::kCard},
        {"[Plant]\nLeafForm=outline\n", LeafForm::kOutline},
        {"[Plant]\nLeafForm=quad\n", LeafForm::kOutline},
        {"[Plant]\nLeafForm=cards\n", LeafForm::kOutline},
        {"[Plant]\nLeafForm=1\n", LeafForm::kOutline},
        {"[Plant]\nLeafForm=\n", LeafForm::kOutline},
        {"[Window]\nLeafForm=card\n", LeafForm::kOutline},
        {"", LeafForm::kOutline},
    };
    for (const auto& c : cases) {
        writeFile(settingsPath(), c.text);
        EXPECT_EQ(readSettings(settingsPath()).plant.leaves, c.leaves) << c.text;
    }
}

TEST_F(PlantLeafFormTest, TheStoredChoiceIsOfferedAndTheLastOneWrittenOnClose) {
    writeFile(settingsPath(), "[View]\nZoom=4\n[Plant]\nLeafForm=card\n");
    growLeafyTree();
    plant("stored.obj", std::nullopt);
    EXPECT_EQ(offeredChoice(), kCards);
    EXPECT_THAT(leafFaceCorners(readWholeFile(path("stored.obj"))), AllOf(Not(IsEmpty()), Each(4)));
    plant("changed.obj", kOutlines);
    closeWindow();
    const std::string text = readWholeFile(settingsPath());
    EXPECT_EQ(text.find("[Plant]"), std::string::npos) << text;
    EXPECT_NE(text.find("Zoom=4\n"), std::string::npos) << text;
}

TEST_F(PlantLeafFormTest, CardsChosenInOneRunAreOfferedInTheNext) {
    growLeafyTree();
    plant("cards.obj", kCards);
    closeWindow();
    const std::string text = readWholeFile(settingsPath());
    EXPECT_LT(text.find("[Window]"), text.find("[Plant]\nLeafForm=card\n")) << text;
    ASSERT_GT(window().filePage().plantFileDialog.choices.size(), kLeavesChoice);
    EXPECT_EQ(window().filePage().plantFileDialog.choices[kLeavesChoice].selected, kCards);
}

TEST_F(PlantLeafFormTest, AnUnknownStoredValueOffersOutlines) {
    writeFile(settingsPath(), "[Plant]\nLeafForm=sprites\n");
    growLeafyTree();
    plant("tree.obj", std::nullopt);
    EXPECT_EQ(offeredChoice(), kOutlines);
    EXPECT_THAT(leafFaceCorners(readWholeFile(path("tree.obj"))),
                AllOf(Not(IsEmpty()), Each(outlineCorners())));
}

// ------------------------------------------------------------ the real dialog

// Answers the next file dialog that comes up with `answer`, from within its
// modal loop.
class NextFileDialog {
  public:
    explicit NextFileDialog(std::function<void(QFileDialog&)> answer) : answer_(std::move(answer)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                timer_.stop();
                answer_(*box);
            }
        });
        timer_.start();
    }

  private:
    std::function<void(QFileDialog&)> answer_;
    QTimer timer_;
};

QComboBox* leafList(QFileDialog& box) {
    for (QComboBox* list : box.findChildren<QComboBox*>())
        if (list->count() > 0 && list->itemText(0) == QStringLiteral("Outlines"))
            return list;
    return nullptr;
}

// Qt's own file dialog carries the list on its grid; what is picked there
// comes back with the file.
TEST(QtFileDialogChoice, TheListIsShownPreselectedAndItsPickReturned) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileDialogSettings settings{QStringLiteral("Plant tree to disk"), plantFilters(),
                                QStringLiteral("cob"), dir.filePath(QStringLiteral("tree"))};
    settings.choices = {plantLeafChoice(LeafForm::kCard)};
    int shown = -1;
    QString label_text;
    const NextFileDialog pick([&](QFileDialog& box) {
        QComboBox* list = leafList(box);
        if (list == nullptr) {
            box.reject();
            return;
        }
        shown = list->currentIndex();
        for (const QLabel* label : box.findChildren<QLabel*>())
            if (label->buddy() == list)
                label_text = label->text();
        list->setCurrentIndex(kOutlines);
        static_cast<QDialog&>(box).accept();  // as the Save button does
    });
    QtDialogs dialogs;
    const std::optional<FileAnswer> got = dialogs.saveFile(settings);
    ASSERT_TRUE(got.has_value()) << "no leaf list in the dialog";
    EXPECT_EQ(shown, kCards);
    EXPECT_EQ(label_text.toStdString(), "&Leaves:");
    EXPECT_EQ(got->choices, std::vector<int>{kOutlines});
    EXPECT_EQ(fs::path(got->file_name.toStdString()).filename(), "tree.cob");

    // A dialog without a list answers without a choice.
    settings.choices.clear();
    bool had_list = true;
    const NextFileDialog plain([&](QFileDialog& box) {
        had_list = leafList(box) != nullptr;
        static_cast<QDialog&>(box).accept();  // as the Save button does
    });
    const std::optional<FileAnswer> without = dialogs.saveFile(settings);
    ASSERT_TRUE(without.has_value());
    EXPECT_FALSE(had_list);
    EXPECT_TRUE(without->choices.empty());
}

// Picks entry `entry` (1-based) of the file type list as the keys do,
// which is how Qt's dialog hears of a new type.
void pickFileType(QFileDialog& box, int entry) {
    auto* types = box.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    QTest::keyClick(types, Qt::Key_Home);
    for (int i = 1; i < entry; ++i)
        QTest::keyClick(types, Qt::Key_Down);
    ASSERT_EQ(types->currentIndex(), entry - 1);
}

void typeFileName(QFileDialog& box, const QString& name) {
    auto* edit = box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, name);
}

// A name typed without an extension takes the chosen type's, whichever of
// the two the user does first; the answer says which type it was.
TEST(QtFileDialogType, ANameWithoutExtensionTakesTheChosenTypes) {
    const struct {
        int entry;
        bool type_first;
        const char* written;
        ModelFormat format;
    } cases[] = {
        {4, false, "leaf1.glb", ModelFormat::Glb},
        {4, true, "leaf1.glb", ModelFormat::Glb},
        {3, false, "leaf1.obj", ModelFormat::Obj},
        {2, true, "leaf1.dxf", ModelFormat::Dxf},
        {1, false, "leaf1.cob", ModelFormat::Cob},
        // Back to the first type after another: the first one's again.
        {1, true, "leaf1.cob", ModelFormat::Cob},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QtDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        FileDialogSettings settings{QStringLiteral("Plant tree to disk"), plantFilters(),
                                    QStringLiteral("cob"), dir.filePath(QStringLiteral("tree"))};
        const NextFileDialog answer([&](QFileDialog& box) {
            if (c.type_first) {
                pickFileType(box, c.entry == 1 ? 3 : 1);  // another type while typing
                typeFileName(box, QStringLiteral("leaf1"));
                pickFileType(box, c.entry);
            } else {
                pickFileType(box, c.entry);
                typeFileName(box, QStringLiteral("leaf1"));
            }
            static_cast<QDialog&>(box).accept();  // as the Save button does
        });
        const std::optional<FileAnswer> got = dialogs.saveFile(settings);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(fs::path(got->file_name.toStdString()).filename(), c.written);
        EXPECT_EQ(got->filter_index, c.entry);
        // What Plant then writes: the chosen name, in the chosen format.
        const PlantTarget target = plantTarget(got->file_name, got->filter_index);
        EXPECT_EQ(target.file_name, got->file_name);
        EXPECT_EQ(target.format, c.format);
    }
}

}  // namespace
}  // namespace vimble::ui::testing
