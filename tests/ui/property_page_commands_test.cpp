// The window's commands meet the property page: typed values reach Grow,
// Save and Plant; New, Get and Delete leave no stale rows or tree; every
// page and command has a key of its own.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tree/property_file.h"
#include "tree/safe_file.h"
#include "ui/level_page/thumbnail.h"
#include "ui/main_window/tabbed_notebook.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

using Names = std::vector<std::string>;

// The Length tab of level 1, on screen, with a length typed but not stored:
// the focus is still in the box.
class TypedValueTest : public WindowTest {
  protected:
    void typeLength(const char* typed) {
        showActive();
        addLevels(1);
        window().notebook->setPageIndex(MainWindow::kPropertiesPage);
        selectLevel(0);
        chooseTab(1);
        page().rowEdits[0]->setFocus();
        typeInto(page().rowEdits[0], QString::fromUtf8(typed));
        ASSERT_TRUE(page().rowEdits[0]->hasFocus());
        ASSERT_NE(model.levels[0].Length, 7);
    }
};

TEST_F(TypedValueTest, GrowGrowsWhatWasTyped) {
    typeLength("7");
    window().levelPage().growClicked();
    EXPECT_EQ(model.levels[0].Length, 7);
    ASSERT_FALSE(model.segments.empty());
    EXPECT_TRUE(dialogs.messages.empty());
    // The trunk grows to the length typed, give or take its 5 % noise,
    // not to the 5 it had.
    double top = 0;
    for (const TSegment& s : model.segments)
        top = std::max(top, s.EndPoint.Z);
    EXPECT_GT(top, 6);
    EXPECT_LT(top, 7.5);
}

TEST_F(TypedValueTest, TheGrowKeyGrowsWhatWasTyped) {
    typeLength("7");
    QTest::keyClick(page().rowEdits[0], Qt::Key_G, Qt::AltModifier);
    QTRY_VERIFY(!model.segments.empty());
    EXPECT_EQ(model.levels[0].Length, 7);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TypedValueTest, SaveAndSaveAsWriteWhatWasTyped) {
    typeLength("7");
    const QString file = saveAs("typed.dat");
    LevelList saved;
    LeafShapes shapes{};
    LoadProperties(file.toStdString(), saved, shapes);
    EXPECT_EQ(saved[0].Length, 7);

    typeInto(page().rowEdits[0], "8");
    window().filePage().saveClicked();  // Save, under the same name
    LoadProperties(file.toStdString(), saved, shapes);
    EXPECT_EQ(saved[0].Length, 8);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TypedValueTest, AValueThatDoesNotStoreStopsTheCommand) {
    // Each command reports the text and does not run on the old values.
    typeLength("seven");
    MainWindow& w = window();
    const std::string error = "'seven' is not a valid floating point value";
    w.levelPage().growClicked();
    EXPECT_EQ(dialogs.texts(), Names{error});
    EXPECT_TRUE(model.segments.empty());
    w.filePage().saveAsClicked();
    w.filePage().saveClicked();
    EXPECT_TRUE(dialogs.save_dialogs.empty());
    w.filePage().plantClicked();
    EXPECT_EQ(dialogs.texts(), (Names{error, error, error, error}));
}

TEST_F(TypedValueTest, ClickingGrowReportsABadValueOnce) {
    // Leaving the box for the button reports it; Grow does not again, and
    // does not grow.
    typeLength("seven");
    QTest::mouseClick(window().levelPage().growButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), Names{"'seven' is not a valid floating point value"});
    EXPECT_TRUE(model.segments.empty());
    // A second click is a new attempt and says so again.
    QTest::mouseClick(window().levelPage().growButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(model.segments.empty());
}

TEST_F(WindowTest, NewGetAndDeletingTheLastLevelClearTheView) {
    MainWindow& w = window();
    const std::pair<const char*, std::function<void(const QString&)>> cases[] = {
        {"New", [&w](const QString&) { w.filePage().newClicked(); }},
        {"Get", [this](const QString& file) { getFile(file); }},
        {"Delete of the last level",
         [this, &w](const QString&) {
             selectLevel(0);
             w.levelPage().deleteClicked();
         }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        w.filePage().newClicked();
        addLevels(1);
        const QString file = saveAs("one.dat");
        w.levelPage().growClicked();
        ASSERT_FALSE(model.segments.empty());
        const int draws = w.viewPane().viewArea->drawRequests();
        act(file);
        EXPECT_TRUE(model.segments.empty());
        EXPECT_GT(w.viewPane().viewArea->drawRequests(), draws);
        const QImage view = renderView();
        int black = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                black += isBlack(view.pixel(x, y));
        EXPECT_EQ(black, 0);
        // What the view shows is what Plant finds.
        dialogs.messages.clear();
        w.filePage().plantClicked();
        EXPECT_EQ(dialogs.texts(),
                  Names{"No tree grown. Try with grow button on properties page."});
        dialogs.messages.clear();
    }
}

TEST_F(WindowTest, GetHidesTheRowsOfTheLevelsItReplaces) {
    addLevels(2);
    const QString file = saveAs("two.dat");
    selectLevel(1);
    ASSERT_TRUE(page().rowEdits[0]->isVisibleTo(&page()));
    getFile(file);
    EXPECT_FALSE(model.levels.currentIndex().has_value());
    EXPECT_FALSE(page().rowEdits[0]->isVisibleTo(&page()));
    EXPECT_FALSE(page().rowPanels[0]->isVisibleTo(&page()));
}

TEST_F(WindowTest, AGetThatStopsInsideARecordLeavesNoFileName) {
    // The levels before the tear are loaded; Save must not put them over
    // the file the label named before, nor over the torn file.
    MainWindow& w = window();
    addLevels(2);
    const QString good = saveAs("good.dat");
    const std::string bytes = readWholeFile(good.toStdString());
    const QString torn = qpath("torn.dat");
    writeFile(torn.toStdString(), bytes.substr(0, kLevelImageSize + 100));
    getFile(torn);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(w.filePage().fileNameLabel->text().toStdString(), "(noname)");
    EXPECT_EQ(model.levels.CountLevels(), 1);

    dialogs.save_answers.push_back(std::nullopt);
    w.filePage().saveClicked();
    EXPECT_EQ(dialogs.save_dialogs.size(), 2u);
    EXPECT_EQ(readWholeFile(good.toStdString()), bytes);
    EXPECT_EQ(readWholeFile(torn.toStdString()).size(), kLevelImageSize + 100);
}

// The mnemonic letters of what is on show: the notebook's tabs and the
// visible buttons.
std::map<QChar, Names> mnemonics(MainWindow& w) {
    std::map<QChar, Names> out;
    const auto add = [&out](const QString& caption) {
        const int amp = caption.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < caption.size())
            out[caption[amp + 1].toLower()].push_back(caption.toStdString());
    };
    const QTabBar& tabs = *w.notebook->tabBar();
    for (int i = 0; i < tabs.count(); ++i)
        add(tabs.tabText(i));
    for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->isVisibleTo(&w))
            add(b->text());
    return out;
}

TEST_F(WindowTest, NoTwoVisibleControlsShareAKey) {
    MainWindow& w = window();
    addLevels(1);
    selectLevel(0);
    for (const int p : {MainWindow::kFilePage, MainWindow::kPropertiesPage}) {
        w.notebook->setPageIndex(p);
        for (const auto& [key, owners] : mnemonics(w))
            EXPECT_EQ(owners.size(), 1u) << "page " << p << ": Alt+" << QString(key).toStdString();
    }
    EXPECT_EQ(w.notebook->tabBar()->tabText(MainWindow::kPropertiesPage).toStdString(),
              "&Properties");
    EXPECT_EQ(w.filePage().plantButton->text().toStdString(), "P&lant...");
}

TEST_F(WindowTest, KeysForThePagesAndForPlant) {
    showActive();
    MainWindow& w = window();
    TabbedNotebook& notebook = *w.notebook;
    notebook.setPageIndex(MainWindow::kFilePage);
    QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(notebook.pageIndex(), MainWindow::kPropertiesPage);
    QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(notebook.pageIndex(), MainWindow::kFilePage);
    // A button's key clicks it after a short press.
    QTest::keyClick(&w, Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts(), Names{"No tree grown. Try with grow button on properties page."});

    struct Step {
        QKeyCombination key;
        int page;
    };
    const Step steps[] = {
        {Qt::CTRL | Qt::Key_Tab, MainWindow::kPropertiesPage},
        {Qt::CTRL | Qt::Key_Tab, MainWindow::kFilePage},  // round the end
        {Qt::CTRL | Qt::Key_PageDown, MainWindow::kPropertiesPage},
        {Qt::CTRL | Qt::Key_PageUp, MainWindow::kFilePage},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, MainWindow::kPropertiesPage},
    };
    for (const Step& s : steps) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, s.key.key(),
                        s.key.keyboardModifiers());
        EXPECT_EQ(notebook.pageIndex(), s.page);
    }
}

TEST_F(WindowTest, TheTabSetSwitchesWithTheArrowKeys) {
    showActive();
    addLevels(1);
    window().notebook->setPageIndex(MainWindow::kPropertiesPage);
    selectLevel(0);
    page().tabSet->setFocus();
    QTest::keyClick(page().tabSet, Qt::Key_Right);
    EXPECT_EQ(page().currentTab(), 1);
    EXPECT_EQ(page().rowCaptions[0]->text().toStdString(), "Length:");
}

}  // namespace
}  // namespace vimble::ui::testing
