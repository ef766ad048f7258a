// The preview in the wind: the wind data reaches the graphics card's
// buffers, the tree moves as time goes on while the wind blows and stands
// still without it, the frames run only while the wind blows in a preview
// that shows, and the view menu's "Wind" turns it on and off. The time is
// given, never waited for.

#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QTest>
#include <cstring>

#include "ui/help/help_system.h"
#include "ui/main_window/model.h"
#include "ui/preview/preview_gpu_mesh.h"
#include "ui/preview/preview_renderer.h"
#include "ui/preview/preview_view.h"
#include "ui/scripted_dialogs.h"
#include "ui/view_pane/view_pane.h"
#include "ui_gl/preview_fixture.h"

namespace vimble::ui {
namespace {

using testing::differingPixels;
using testing::isBark;
using testing::near;
using testing::showAndWait;
using testing::SmallTree;

constexpr int kW = 400;
constexpr int kH = 400;

TEST(PreviewWindBuffers, TheWindOfEveryCornerIsInTheCardsBuffers) {
    const SmallTree tree;
    const PreparedTree prepared =
        prepareTree(tree.segments, tree.levels, tree.shapes, Random(4), LeafForm::kCard, true);
    QOffscreenSurface surface;
    surface.setFormat(PreviewView::requiredFormat());
    surface.create();
    QOpenGLContext context;
    context.setFormat(PreviewView::requiredFormat());
    ASSERT_TRUE(context.create() && context.makeCurrent(&surface));
    QOpenGLExtraFunctions& f = *context.extraFunctions();
    for (const auto& [mesh, wind] : {std::pair{&prepared.mesh.wood, &prepared.wind.wood},
                                     std::pair{&prepared.mesh.leaves, &prepared.wind.leaves}}) {
        // Small parts, so that the wind of each is the right slice.
        GpuMesh gpu;
        gpu.begin(splitMesh(*mesh, 64 * sizeof(MeshVertex)));
        ASSERT_GT(gpu.parts().size(), 2u);
        while (!gpu.complete())
            gpu.uploadNext(f, *mesh, wind);
        for (const GpuMesh::PartBuffers& part : gpu.partBuffers()) {
            ASSERT_NE(part.wind, 0u);
            std::vector<WindAttributes> read(part.part.vertex_count);
            f.glBindBuffer(GL_ARRAY_BUFFER, part.wind);
            void* mapped = f.glMapBufferRange(
                GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(read.size() * sizeof(WindAttributes)),
                GL_MAP_READ_BIT);
            ASSERT_NE(mapped, nullptr);
            std::memcpy(read.data(), mapped, read.size() * sizeof(WindAttributes));
            f.glUnmapBuffer(GL_ARRAY_BUFFER);
            for (std::size_t i = 0; i < read.size(); ++i) {
                const WindAttributes& want = (*wind)[part.part.first_vertex + i];
                EXPECT_EQ(read[i].rgba, want.rgba);
                EXPECT_EQ(read[i].pivot, want.pivot);
            }
        }
        gpu.destroy();
    }
    context.doneCurrent();
}

class PreviewWindTest : public testing::PreviewTest {};

TEST_F(PreviewWindTest, TheTreeMovesWithTimeInTheWindAndStandsStillWithout) {
    const SmallTree tree;
    ViewState view;
    view.Zoom = 170 / tree.top;
    preview_.setView(view);
    // A tree meshed without wind data must be given again for the wind.
    preview_.showTreeOf(tree.segments, tree.levels, tree.shapes, Random(4));
    EXPECT_TRUE(preview_.setWind(true));
    preview_.showTreeOf(tree.segments, tree.levels, tree.shapes, Random(4));
    showAndWait(preview_, kW, kH);
    EXPECT_FALSE(preview_.setWind(true)) << "it has its wind data now";
    ASSERT_TRUE(renderer_->windBlowing());

    preview_.setWindTime(0.5);
    const QImage early = preview_.grabPicture();
    EXPECT_EQ(preview_.grabPicture(), early) << "the same time draws the same picture";
    preview_.setWindTime(2.0);
    const QImage later = preview_.grabPicture();
    EXPECT_GT(differingPixels(early, later), 200) << "the crown moves";
    // The trunk's foot does not.
    const ScreenPoint foot = ProjectPoint(tree.segments[1].EndPoint, view, {kW, kH});
    EXPECT_TRUE(near(early, foot, 1, isBark));
    EXPECT_TRUE(near(later, foot, 1, isBark));

    // Without the wind, time changes nothing, and the tree stands as it is
    // without any wind data.
    preview_.setWind(false);
    preview_.setWindTime(0.5);
    const QImage still = preview_.grabPicture();
    preview_.setWindTime(2.0);
    EXPECT_EQ(preview_.grabPicture(), still);
    EXPECT_NE(still, early);
}

TEST_F(PreviewWindTest, FramesRunOnlyWhileTheWindBlowsInAPreviewThatShows) {
    const SmallTree tree;
    preview_.showTreeOf(tree.segments, tree.levels, tree.shapes, Random(4));
    showAndWait(preview_, kW, kH);
    EXPECT_FALSE(preview_.windAnimating());
    preview_.setWind(true);
    EXPECT_TRUE(preview_.windAnimating());
    preview_.hide();
    EXPECT_FALSE(preview_.windAnimating());
    preview_.show();
    EXPECT_TRUE(preview_.windAnimating());
    preview_.setWind(false);
    EXPECT_FALSE(preview_.windAnimating());
}

TEST_F(PreviewWindTest, ALargeTreeIsDrawnLightAllTheWhileTheWindBlows) {
    const testing::LargeTree large;
    ViewState view;
    view.Zoom = 170 / large.top;
    preview_.setView(view);
    preview_.setWind(true);
    preview_.showTreeOf(large.segments, large.levels, large.shapes, Random(1));
    showAndWait(preview_, kW, kH);
    EXPECT_TRUE(renderer_->drawingLight());
    EXPECT_FALSE(renderer_->busy()) << "each frame is whole as it comes";
    preview_.setWindTime(0.5);
    const QImage early = preview_.grabPicture();
    preview_.setWindTime(2.0);
    EXPECT_GT(differingPixels(early, preview_.grabPicture()), 200);
    // Once it rests, and the view has stood still, the full tree is drawn.
    preview_.setWind(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !renderer_->drawingLight(); },
                                4 * PreviewRenderer::kSettleMs));
    testing::waitUntilDrawn(preview_);
    EXPECT_GT(testing::countPixels(preview_.grabPicture(), isBark), 200);
}

// The view menu's "Wind" on a preview that shows a tree meshed without wind
// data: the tree is meshed again with it, and it moves.
TEST(ViewPaneWind, TheCheckMeshesTheTreeAgainWithItsWindAndTheFramesFollowIt) {
    const SmallTree tree;
    Model model(Random(3));
    model.levels = tree.levels;
    model.segments = tree.segments;
    model.shapes = tree.shapes;
    testing::ScriptedDialogs dialogs;
    testing::RecordingHelp help;
    ViewPane pane(model, dialogs, help);
    pane.placeAt(QRect(0, 0, kW, kH));
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    if (!pane.preview->glAvailable())
        GTEST_SKIP() << "no OpenGL 3.3 context on this display";
    EXPECT_FALSE(pane.windAction->isEnabled());
    pane.shadedPreviewAction->trigger();
    testing::waitUntilDrawn(*pane.preview);
    auto* renderer = pane.preview->findChild<PreviewRenderer*>();
    ASSERT_FALSE(renderer->windBlowing());

    ASSERT_TRUE(pane.windAction->isEnabled());
    pane.windAction->trigger();
    EXPECT_TRUE(pane.preview->busy()) << "meshed again";
    testing::waitUntilDrawn(*pane.preview);
    EXPECT_TRUE(renderer->windBlowing());
    EXPECT_TRUE(pane.preview->windAnimating());
    // Back to the wireframe: the wind rests, and blows again with the preview.
    pane.shadedPreviewAction->trigger();
    EXPECT_FALSE(pane.windAction->isEnabled());
    EXPECT_FALSE(pane.preview->windAnimating());
    pane.shadedPreviewAction->trigger();
    EXPECT_TRUE(pane.preview->windAnimating());
    pane.windAction->trigger();
    EXPECT_FALSE(pane.preview->windAnimating());
    EXPECT_FALSE(renderer->windBlowing());
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace vimble::ui
