// How the preview draws a large tree: without the backs of its tubes, its
// light level while the view moves and the full tree once it is still,
// drawn by several threads exactly as one context draws it.

#include <gtest/gtest.h>

#include <QTest>
#include <numbers>

#include "ui/preview/preview_renderer.h"
#include "ui/preview/preview_view.h"
#include "ui_gl/preview_fixture.h"

namespace vimble::ui {
namespace {

using testing::differingPixels;
using testing::isBark;
using testing::near;
using testing::showAndWait;

constexpr int kW = 400;
constexpr int kH = 400;

class PreviewLightTest : public testing::PreviewTest {};

// A flat square of bark at height 5, centred on (x, y), wound
// counter-clockwise seen from above (`up`) or from below.
void addSquare(Mesh& mesh, float x, float y, bool up) {
    const auto first = static_cast<uint32_t>(mesh.vertices.size());
    for (const auto& [dx, dy] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
        MeshVertex v;
        v.position = {x + dx, y + dy, 5};
        v.normal = {0, 0, up ? 1.f : -1.f};
        v.uv = {0.5f + dx / 4, 0.5f + dy / 4};
        mesh.vertices.push_back(v);
    }
    const std::array<uint32_t, 6> ccw{0, 1, 2, 0, 2, 3};
    const std::array<uint32_t, 6> cw{0, 2, 1, 0, 3, 2};
    for (const uint32_t k : up ? ccw : cw)
        mesh.indices.push_back(first + k);
}

TEST_F(PreviewLightTest, ALargeTreeShowsTheSidesOfItsTubesThatFaceTheViewer) {
    // The viewer looks from above: the square wound to face up shows, the
    // one wound to face down is as the back of a tube and is left out, in
    // the light level while the view moves and in the full tree once it
    // stands still, as an engine draws the one-sided bark. (A small tree
    // shows both: WoodWoundEitherWayIsDrawn.)
    for (const double tilt : {0.0, 3 * std::numbers::pi / 10, 7 * std::numbers::pi / 10}) {
        SCOPED_TRACE(tilt);
        PreparedTree tree;
        for (Mesh* wood : {&tree.mesh.wood, &tree.light_wood}) {
            addSquare(*wood, 0, 0, true);
            addSquare(*wood, 3, -3, false);
        }
        tree.has_light = true;
        tree.parts.wood = splitMesh(tree.mesh.wood);
        tree.parts.light_wood = splitMesh(tree.light_wood);
        tree.grid = groundGrid(tree.mesh);
        tree.reach = previewReach(tree.mesh, tree.grid);
        renderer_->setTree(std::move(tree));
        ViewState view;
        view.Zoom = 20;
        view.CurXYradians = tilt;
        preview_.setView(view);
        showAndWait(preview_, kW, kH);
        // Past the top the viewer looks from behind with the picture upside
        // down, from above all the same.
        const TPoint3D up_square{0, 0, 5};
        const TPoint3D down_square{3, -3, 5};
        const QImage full = preview_.grabPicture();
        const ScreenPoint up_at = ProjectPoint(up_square, view, {kW, kH});
        const ScreenPoint down_at = ProjectPoint(down_square, view, {kW, kH});
        EXPECT_TRUE(isBark(full.pixelColor(up_at.x, up_at.y)));
        EXPECT_FALSE(near(full, down_at, 2, isBark));

        view.CurZradians += std::numbers::pi / 20;
        preview_.setView(view);
        ASSERT_TRUE(renderer_->drawingLight());
        const QImage light = preview_.grabPicture();
        const ScreenPoint facing = ProjectPoint(up_square, view, {kW, kH});
        const ScreenPoint away = ProjectPoint(down_square, view, {kW, kH});
        EXPECT_TRUE(isBark(light.pixelColor(facing.x, facing.y)));
        EXPECT_FALSE(near(light, away, 2, isBark));
    }
}

TEST_F(PreviewLightTest, TheFullPictureOfSeveralThreadsIsTheOneOfOneContext) {
    const testing::LargeTree large;
    ViewState view;
    view.Zoom = 170 / large.top;
    view.CurZradians = std::numbers::pi / 7;
    view.CurXYradians = std::numbers::pi / 10;
    preview_.setView(view);
    QImage pictures[2];
    int threads[2] = {};
    for (const int k : {0, 1}) {
        renderer_->setPictureThreads(k == 0 ? 0 : 3);
        preview_.showTreeOf(large.segments, large.levels, large.shapes, Random(2));
        showAndWait(preview_, kW, kH);
        pictures[k] = preview_.grabPicture();
        threads[k] = renderer_->pictureThreads();
    }
    EXPECT_EQ(threads[0], 0);
    EXPECT_EQ(threads[1], 3);
    EXPECT_EQ(pictures[0].size(), pictures[1].size());
    EXPECT_EQ(differingPixels(pictures[0], pictures[1]), 0);
    EXPECT_GT(testing::countPixels(pictures[1], isBark), 200);
}

}  // namespace
}  // namespace vimble::ui
