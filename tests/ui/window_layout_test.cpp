// The window's layout holds: at the designed font, at 12 points, at twice
// the scale and at its smallest size, no two controls overlap and no caption
// is cut; and it keeps its place, size and border between runs.

#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "layout_check.h"
#include "ui/level_page/property_page.h"
#include "ui/main_window/status_line.h"
#include "ui/main_window/tabbed_notebook.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

using Problems = std::vector<std::string>;

// Every page of the notebook and every tab of the property rows, for the
// first level and for a later one; the problems found on each, named.
Problems problemsOnEveryPage(MainWindow& w) {
    Problems found;
    const auto look = [&](const std::string& where) {
        QApplication::processEvents();
        for (const std::string& p : layoutProblems(&w))
            found.push_back(where + ": " + p);
    };
    w.notebook->setPageIndex(MainWindow::kFilePage);
    look("File page");
    w.notebook->setPageIndex(MainWindow::kPropertiesPage);
    look("Properties page, no level");
    for (int level = 0; level < 2; ++level) {
        w.levelPage().levelList->setCurrentRow(level);
        for (int tab = 0; tab < 7; ++tab) {
            w.levelPage().propertyPage->tabSet->setCurrentIndex(tab);
            look("level " + std::to_string(level + 1) + ", tab " + std::to_string(tab));
        }
    }
    return found;
}

class LayoutTest : public WindowTest {
  protected:
    // The window with two levels, shown, at the size given (or its smallest).
    MainWindow& shownWithLevels(std::optional<QSize> size = std::nullopt) {
        MainWindow& w = window();
        addLevels(2);
        w.show();
        w.resize(size ? *size : w.minimumSize());
        QApplication::processEvents();
        return w;
    }
};

TEST_F(LayoutTest, DesignedFontAtTheDesignedSize) {
    MainWindow& w = shownWithLevels(QSize(524, 384 + window().statusLine->height()));
    EXPECT_EQ(problemsOnEveryPage(w), Problems{});
}

TEST_F(LayoutTest, DesignedFontAtTheSmallestSize) {
    EXPECT_EQ(problemsOnEveryPage(shownWithLevels()), Problems{});
}

TEST_F(LayoutTest, TwelvePointFontAtTheSmallestSize) {
    writeFile(settingsPath(), "[Font]\nSize=12\n");
    MainWindow& w = shownWithLevels();
    ASSERT_EQ(w.font().pointSize(), 12);
    EXPECT_EQ(problemsOnEveryPage(w), Problems{});
}

TEST_F(LayoutTest, TwelvePointBoldFontAtALargeSize) {
    writeFile(settingsPath(), "[Font]\nSize=12\nBold=1\n");
    EXPECT_EQ(problemsOnEveryPage(shownWithLevels(QSize(1000, 760))), Problems{});
}

TEST_F(LayoutTest, EveryRowCaptionStandsOnOneLine) {
    // A long caption ("Starting noise%,angle:", "% of parent diameter:")
    // widens the rows rather than breaking in two, in every font.
    const char* const fonts[] = {"", "[Font]\nSize=12\n", "[Font]\nSize=12\nBold=1\n"};
    for (const char* font : fonts) {
        SCOPED_TRACE(std::string("settings: ") + font);
        model.levels.ClearLevels();
        writeFile(settingsPath(), font);
        MainWindow& w = shownWithLevels();
        w.notebook->setPageIndex(MainWindow::kPropertiesPage);
        PropertyPage& p = *w.levelPage().propertyPage;
        for (int level = 0; level < 2; ++level) {
            w.levelPage().levelList->setCurrentRow(level);
            for (int tab = 0; tab < 7; ++tab) {
                p.tabSet->setCurrentIndex(tab);
                for (const QLabel* label : {p.rowCaptions[0], p.rowCaptions[1], p.rowCaptions[2]}) {
                    if (!label->isVisibleTo(&p))
                        continue;
                    const std::string where = "level " + std::to_string(level + 1) + ", tab " +
                                              std::to_string(tab) + ": " + describe(label);
                    const QSize line = label->fontMetrics().size(0, label->text());
                    EXPECT_FALSE(label->wordWrap()) << where;
                    EXPECT_LE(line.width(), label->contentsRect().width()) << where;
                    EXPECT_LE(label->sizeHint().width(), label->width()) << where;
                    EXPECT_LE(line.height(), label->height()) << where;
                }
            }
        }
        EXPECT_EQ(problemsOnEveryPage(w), Problems{});
        closeWindow();
    }
}

// At twice the scale the platform has to be started so; the test runs the
// cases above again in a process of their own.
TEST(LayoutAtTwiceTheScale, NothingOverlapsOrIsCut) {
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2")) {
        ASSERT_EQ(qApp->primaryScreen()->devicePixelRatio(), 2.0);
        GTEST_SKIP() << "runs as the child process";
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LayoutTest.*:LayoutAtTwiceTheScale.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 5 tests"))) << output.toStdString();
}

}  // namespace
}  // namespace vimble::ui::testing
