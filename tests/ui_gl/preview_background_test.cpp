// The preview never keeps the window waiting: it is in the window before
// the window shows, so the first switch to it keeps the window the screen
// has; trees are meshed beside the window's thread, the newest one asked
// for winning; a line tells what takes long; a large tree's still picture
// is drawn in steps and is the picture drawn at once.

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <numbers>
#include <vector>

#include "export/mesh/tree_mesh.h"
#include "ui/preview/preview_renderer.h"
#include "ui/preview/preview_view.h"
#include "ui_gl/preview_fixture.h"

namespace vimble::ui {
namespace {

using testing::isBark;
using testing::LargeTree;
using testing::showAndWait;
using testing::SmallTree;
using testing::waitUntilDrawn;

constexpr int kW = 400;
constexpr int kH = 400;

TEST(PreviewInAWindow, FirstShowKeepsTheWindowOnTheScreen) {
    // As the main window has it: the preview made hidden with the window,
    // shown in the wireframe's place when chosen.
    QWidget window;
    window.resize(kW, kH);
    auto* preview = new PreviewView(&window);
    ASSERT_TRUE(preview->glAvailable()) << "no OpenGL 3.3 context; run under xvfb-run";
    preview->setGeometry(0, 0, kW, kH);
    preview->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const WId shown_as = window.winId();

    const SmallTree tree;
    ViewState view;
    view.Zoom = 170 / tree.top;
    preview->setView(view);
    preview->show();
    preview->showTreeOf(tree.segments, tree.levels, tree.shapes, Random(4));
    waitUntilDrawn(*preview);
    // Made again, the window would be a new one on the screen, blank while
    // the preview set up.
    EXPECT_EQ(window.winId(), shown_as);
    EXPECT_GT(testing::countPixels(preview->grabPicture(), isBark), 100);
}

class PreviewBackgroundTest : public testing::PreviewTest {};

TEST_F(PreviewBackgroundTest, NewestTreeAskedForIsTheOneShownAndNoneWaitsForTheMeshing) {
    const SmallTree small;
    const LargeTree large;
    SmallTree other;
    other.levels[0].ChildMin = other.levels[0].ChildMax = 2;
    other.segments.ClearSegments();
    Random grow_rnd(3);
    GrowTree(other.levels, other.segments, grow_rnd);
    const auto corners = [](const TreeMesh& m) { return m.wood.vertices.size(); };
    const std::size_t small_corners =
        corners(buildTreeMesh(small.segments, small.levels, small.shapes, Random(4)));
    const std::size_t large_corners =
        corners(buildTreeMesh(large.segments, large.levels, large.shapes, Random(4)));
    const std::size_t other_corners =
        corners(buildTreeMesh(other.segments, other.levels, other.shapes, Random(4)));
    ASSERT_NE(other_corners, small_corners);

    preview_.showTreeOf(small.segments, small.levels, small.shapes, Random(4));
    showAndWait(preview_, kW, kH);
    ASSERT_EQ(corners(renderer_->tree()), small_corners);
    std::vector<std::size_t> shown;
    QObject::connect(renderer_, &PreviewRenderer::progressed,
                     [&] { shown.push_back(corners(renderer_->tree())); });

    // The other straight after the large one, which is then being meshed or
    // waiting for the thread.
    preview_.showTreeOf(large.segments, large.levels, large.shapes, Random(4));
    preview_.showTreeOf(other.segments, other.levels, other.shapes, Random(4));
    EXPECT_TRUE(preview_.busy());
    EXPECT_EQ(corners(renderer_->tree()), small_corners) << "meshed on the window's thread";
    waitUntilDrawn(preview_);
    EXPECT_EQ(corners(renderer_->tree()), other_corners);
    for (std::size_t c : shown)
        EXPECT_NE(c, large_corners) << "a tree older than the last asked for was shown";
}

TEST_F(PreviewBackgroundTest, DestroyedWhileMeshingHandsTheTreeToNoOne) {
    const LargeTree large;
    {
        PreviewView doomed;
        doomed.showTreeOf(large.segments, large.levels, large.shapes, Random(1));
    }
    // Whatever the meshing thread would have delivered is gone with it.
    QTest::qWait(50);
    const SmallTree tree;
    preview_.showTreeOf(tree.segments, tree.levels, tree.shapes, Random(1));
    showAndWait(preview_, kW, kH);
    EXPECT_FALSE(renderer_->tree().wood.empty());
}

TEST_F(PreviewBackgroundTest, ProgressLineSaysWhatIsDoneUntilTheTreeShows) {
    const LargeTree large;
    showAndWait(preview_, kW, kH);
    preview_.setProgressDelay(0);
    QStringList lines;
    const auto note = [&] {
        if (lines.empty() || lines.back() != preview_.progress())
            lines.push_back(preview_.progress());
    };
    QObject::connect(renderer_, &PreviewRenderer::progressed, note);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, note);
    poll.start(1);
    preview_.showTreeOf(large.segments, large.levels, large.shapes, Random(1));
    waitUntilDrawn(preview_);
    note();
    ASSERT_GE(lines.size(), 3) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains(kMeshingText)) << lines.join(" | ").toStdString();
    const QString loading = QString(kLoadingText).section("%1", 0, 0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
        return l.startsWith(loading);
    })) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.back(), QString()) << "the line stays after the tree shows";
}

TEST_F(PreviewBackgroundTest, LargeTreeDrawnInStepsIsThePictureDrawnAtOnce) {
    const LargeTree large;
    ViewState view;
    view.Zoom = 170 / large.top;
    view.CurZradians = std::numbers::pi / 7;
    preview_.setView(view);
    preview_.showTreeOf(large.segments, large.levels, large.shapes, Random(2));
    showAndWait(preview_, kW, kH);
    const QImage in_steps = preview_.grabPicture();
    renderer_->setLightWhileMoving(false);
    const QImage at_once = preview_.grabPicture();
    ASSERT_EQ(in_steps.size(), at_once.size());
    int differ = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            differ += in_steps.pixel(x, y) != at_once.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    EXPECT_GT(testing::countPixels(at_once, isBark), 200);
}

}  // namespace
}  // namespace vimble::ui
