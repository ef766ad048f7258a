// The File page's "Samples..." and the view menu's "Shaded preview".

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <map>
#include <string>
#include <vector>

#include "grow/growth.h"
#include "tree/error.h"
#include "ui/file_page/sample_source.h"
#include "ui/main_window/tabbed_notebook.h"
#include "ui/preview/preview_view.h"
#include "ui/view_pane/view_area.h"
#include "window_fixture.h"

namespace vimble::ui::testing {
namespace {

using Names = std::vector<std::string>;

// Two samples: "one" of one level, "two" of two levels with a seed; a
// test may list "broken" too, which cannot be read.
class FakeSamples : public SampleSource {
  public:
    std::vector<std::string> names() const override { return listed; }
    std::string description(const std::string& name) const override {
        return name == "two" ? "a trunk with branches" : name == "one" ? "a bare trunk" : "";
    }
    SampleTree load(const std::string& name) const override {
        if (name == "broken")
            throw Error("cannot read broken");
        SampleTree tree;
        InitLeafShapes(tree.shapes);
        const int count = name == "one" ? 1 : 2;
        for (int i = 0; i < count; ++i)
            tree.levels.AddLevel(0.3L);
        if (name == "two")
            tree.seed = 77;
        return tree;
    }
    std::vector<std::string> listed{"one", "two"};
};

// The number of pixels of `picture` that are not white: the drawn tree.
int drawnPixels(const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    return count;
}

class SamplesTest : public WindowTest {
  protected:
    MainWindow& windowWithSamples() {
        MainWindow& w = window();
        w.filePage().setSamples(&samples);
        return w;
    }
    FakeSamples samples;
};

TEST_F(SamplesTest, APickedSampleIsLoadedUnderNoNameWithItsSeed) {
    MainWindow& w = windowWithSamples();
    addLevels(3);
    w.levelPage().growClicked();
    dialogs.choose_answers.push_back(1);
    w.filePage().samplesClicked();

    ASSERT_EQ(dialogs.choices.size(), 1u);
    EXPECT_EQ(dialogs.choices[0].items, (QStringList{"one", "two"}));
    EXPECT_EQ(model.levels.CountLevels(), 2);
    EXPECT_EQ(w.levelPage().levelList->count(), 2);
    EXPECT_TRUE(model.segments.empty());
    EXPECT_EQ(w.filePage().fileNameLabel->text().toStdString(), "(noname)");
    EXPECT_EQ(w.notebook->pageIndex(), MainWindow::kPropertiesPage);

    // Grow draws from the sample's seed: the same tree as a fresh Random(77).
    w.levelPage().growClicked();
    const SampleTree expected_tree = samples.load("two");
    SegmentList expected;
    Random rnd(77);
    GrowTree(expected_tree.levels, expected, rnd);
    ASSERT_EQ(model.segments.size(), expected.size());
    EXPECT_EQ(model.segments.back().EndPoint.X, expected.back().EndPoint.X);
}

TEST_F(SamplesTest, TheDialogOffersEverySampleWithItsDescriptionAndPicture) {
    MainWindow& w = windowWithSamples();
    samples.listed = {"broken", "one", "two"};
    dialogs.choose_answers.push_back(std::nullopt);
    w.filePage().samplesClicked();

    ASSERT_EQ(dialogs.choices.size(), 1u);
    const ScriptedDialogs::Choice& offered = dialogs.choices[0];
    EXPECT_EQ(offered.items, (QStringList{"broken", "one", "two"}));
    EXPECT_EQ(offered.descriptions, (QStringList{"", "a bare trunk", "a trunk with branches"}));
    ASSERT_TRUE(offered.picture);
    // Each picture is the sample's own tree, drawn at the size asked for; a
    // sample that cannot be read has none, and asking is no error.
    const QImage one = offered.picture(1, QSize(60, 90));
    const QImage two = offered.picture(2, QSize(60, 90));
    ASSERT_EQ(one.size(), QSize(60, 90));
    ASSERT_EQ(two.size(), QSize(60, 90));
    EXPECT_GT(drawnPixels(one), 0);
    EXPECT_GT(drawnPixels(two), 0);
    EXPECT_NE(one, two);
    EXPECT_TRUE(offered.picture(0, QSize(60, 90)).isNull());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SamplesTest, ASampleShowsItsLevelsFromTheTopOfTheList) {
    // The list scrolled down to a late level before; the sample's two
    // levels fit, and show from Branch1 with no blank row above or below.
    showActive();
    MainWindow& w = windowWithSamples();
    w.notebook->setPageIndex(MainWindow::kPropertiesPage);
    QListWidget& list = *w.levelPage().levelList;
    addLevels(8);
    list.setCurrentRow(7);
    QApplication::processEvents();
    ASSERT_GT(list.verticalScrollBar()->value(), 0);
    dialogs.choose_answers.push_back(1);
    w.filePage().samplesClicked();
    QApplication::processEvents();
    ASSERT_EQ(list.count(), 2);
    ASSERT_LE(2 * list.sizeHintForRow(0), list.viewport()->height());
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    ASSERT_NE(list.itemAt(QPoint(2, 1)), nullptr);
    EXPECT_EQ(list.itemAt(QPoint(2, 1))->text().toStdString(), "Branch1");
}

TEST_F(SamplesTest, CancelAndNoSamplesChangeNothing) {
    MainWindow& w = windowWithSamples();
    addLevels(2);
    dialogs.choose_answers.push_back(std::nullopt);
    w.filePage().samplesClicked();
    EXPECT_EQ(model.levels.CountLevels(), 2);
    EXPECT_TRUE(dialogs.messages.empty());

    w.filePage().setSamples(nullptr);
    w.filePage().samplesClicked();
    EXPECT_EQ(dialogs.texts(), Names{"No sample trees were found beside the program."});
    EXPECT_EQ(model.levels.CountLevels(), 2);
}

TEST_F(WindowTest, PlantAsksBeforeAVeryLargeModel) {
    MainWindow& w = window();
    addLevels(2);
    w.levelPage().growClicked();
    w.filePage().setPlantSizeLimit(1000);  // bytes: this small tree is larger
    dialogs.confirm_answers.push_back(false);
    dialogs.save_answers.push_back(FileAnswer{qpath("big.cob"), 1});
    w.filePage().plantClicked();
    ASSERT_EQ(dialogs.confirmations.size(), 1u);
    EXPECT_NE(dialogs.confirmations[0].find("The model would take about "), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(qpath("big.cob")));

    dialogs.confirm_answers.push_back(true);
    dialogs.save_answers.push_back(FileAnswer{qpath("big.cob"), 1});
    w.filePage().plantClicked();
    EXPECT_TRUE(QFileInfo::exists(qpath("big.cob")));
}

TEST_F(WindowTest, ShadedPreviewTakesTheWireframesPlaceAndGivesItBack) {
    MainWindow& w = window();
    w.show();
    addLevels(2);
    w.levelPage().growClicked();
    ASSERT_FALSE(w.viewPane().shadedPreviewAction->isChecked());
    EXPECT_TRUE(w.viewPane().viewArea->isVisible());
    EXPECT_FALSE(w.viewPane().preview->isVisible());

    w.viewPane().shadedPreviewAction->setChecked(true);
    w.viewPane().shadedPreviewClicked();
    EXPECT_TRUE(w.viewPane().preview->isVisible());
    EXPECT_FALSE(w.viewPane().viewArea->isVisible());
    EXPECT_EQ(w.viewPane().preview->geometry(), w.viewPane().viewArea->geometry());
    // Offscreen there is no OpenGL: the preview says so, nothing breaks, and
    // the view commands go on.
    if (!w.viewPane().preview->glAvailable()) {
        EXPECT_EQ(w.viewPane().preview->message().toStdString(), kNoOpenGlText);
    }
    w.viewPane().turnBar->setValue(3);

    w.viewPane().shadedPreviewAction->setChecked(false);
    w.viewPane().shadedPreviewClicked();
    EXPECT_TRUE(w.viewPane().viewArea->isVisible());
    EXPECT_FALSE(w.viewPane().preview->isVisible());
}

}  // namespace
}  // namespace vimble::ui::testing
