// The shaded preview on a real OpenGL context (Mesa under Xvfb): what it
// draws where, that it follows the view, that large meshes are drawn whole,
// and the one line it shows where no context of its version can be made.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <numbers>

#include "tree/error.h"
#include "tree/property_file.h"
#include "ui/preview/preview_renderer.h"
#include "ui/preview/preview_view.h"
#include "ui/scripted_dialogs.h"
#include "ui/view_pane/view_area.h"
#include "ui_gl/preview_fixture.h"

namespace vimble::ui {
namespace {

using testing::isBark;
using testing::isLeaf;
using testing::near;
using testing::showAndWait;
using testing::SmallTree;

constexpr int kW = 400;
constexpr int kH = 400;

ViewState viewFor(const SmallTree& tree) {
    ViewState view;
    view.Zoom = 170 / tree.top;  // the tree stands 170 pixels tall
    return view;
}

class PreviewViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!preview_.glAvailable())
            GTEST_FAIL() << "no OpenGL 3.3 context on this display; run under xvfb-run";
    }
    PreviewView preview_;
};

TEST_F(PreviewViewTest, GrownTreeShowsBarkOnTheTrunkAndLeavesOnTheTwigs) {
    const SmallTree tree;
    const ViewState view = viewFor(tree);
    const TreeMesh mesh = buildTreeMesh(tree.segments, tree.levels, tree.shapes, Random(4));
    preview_.setView(view);
    preview_.showTreeOf(tree.segments, tree.levels, tree.shapes, Random(4));
    showAndWait(preview_, kW, kH);
    ASSERT_EQ(preview_.message(), QString());
    const QImage picture = preview_.grabPicture();
    ASSERT_EQ(picture.size(), QSize(kW, kH));
    const ViewSize size{kW, kH};

    // The trunk's lower half: below the crown, nothing stands in front.
    int trunk_checked = 0;
    for (std::size_t i = 1; i < tree.segments.size(); ++i) {
        const TSegment& s = tree.segments[i];
        if (s.Level != 0 || s.EndPoint.Z > tree.top / 3)
            continue;
        ++trunk_checked;
        EXPECT_TRUE(near(picture, ProjectPoint(s.EndPoint, view, size), 1, isBark))
            << "trunk segment " << i;
    }
    EXPECT_GT(trunk_checked, 0);

    // Leaves: the middle of nearly every leaf shows leaf colour; a few may
    // hide behind a branch.
    const auto& corners = mesh.leaves.vertices;
    const std::size_t points = static_cast<std::size_t>(mesh.leaf_points);
    ASSERT_GT(mesh.leaves.polygons, 30);
    int green = 0;
    for (std::size_t first = 0; first < corners.size(); first += points) {
        TPoint3D mid;
        for (std::size_t j = 0; j < points; ++j) {
            mid.X += corners[first + j].position[0] / static_cast<double>(points);
            mid.Y += corners[first + j].position[1] / static_cast<double>(points);
            mid.Z += corners[first + j].position[2] / static_cast<double>(points);
        }
        green += near(picture, ProjectPoint(mid, view, size), 1, isLeaf) ? 1 : 0;
    }
    EXPECT_GT(green, mesh.leaves.polygons * 8 / 10);
    // And leaves grow on the twigs only: none near the trunk's foot.
    EXPECT_FALSE(near(picture, ProjectPoint({0, 0, 0}, view, size), 3, isLeaf));
}

TEST_F(PreviewViewTest, TurningChangesThePictureAndTheFootStaysPut) {
    const SmallTree tree;
    ViewState view = viewFor(tree);
    preview_.setView(view);
    preview_.showTreeOf(tree.segments, tree.levels, tree.shapes, Random(4));
    showAndWait(preview_, kW, kH);
    const QImage before = preview_.grabPicture();
    EXPECT_EQ(preview_.grabPicture(), before) << "the same view draws the same picture";

    view.CurZradians = 3 * std::numbers::pi / 10;
    preview_.setView(view);
    const QImage after = preview_.grabPicture();
    int changed = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, kW * kH / 100);
    // The trunk turns about itself: its foot is bark in both pictures.
    const ScreenPoint foot = ProjectPoint(tree.segments[1].EndPoint, view, {kW, kH});
    EXPECT_TRUE(near(before, foot, 1, isBark));
    EXPECT_TRUE(near(after, foot, 1, isBark));
}

// A quad of the wood, lying flat at height 5 around (x, y).
void addQuad(Mesh& mesh, float x, float y) {
    for (const auto& [dx, dy] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
        MeshVertex v;
        v.position = {x + dx, y + dy, 5};
        v.normal = {0, 0, 1};
        mesh.vertices.push_back(v);
    }
}

// Shows a mesh of the two quads of addQuad at (0, 0) and (3, -3) and checks
// that each is drawn where the wireframe puts its middle.
void expectBothQuadsShow(PreviewView& preview, TreeMesh mesh) {
    ViewState view;
    view.Zoom = 20;
    preview.setView(view);
    preview.setTree(std::move(mesh));
    showAndWait(preview, kW, kH);
    const QImage picture = preview.grabPicture();
    for (const TPoint3D& centre : {TPoint3D{0, 0, 5}, TPoint3D{3, -3, 5}}) {
        SCOPED_TRACE(centre.X);
        const ScreenPoint at = ProjectPoint(centre, view, {kW, kH});
        EXPECT_TRUE(isBark(picture.pixelColor(at.x, at.y)));
    }
}

TEST_F(PreviewViewTest, MeshPastSixteenBitIndicesIsDrawnWhole) {
    // Quad A uses corners 0..3, quad B corners 70000..70003; between them
    // lie corners that all sit on one point, so any triangle made of them
    // has no area. Indices cut to 16 bits would send B onto those.
    TreeMesh mesh;
    Mesh& wood = mesh.wood;
    addQuad(wood, 0, 0);
    wood.vertices.resize(70000);
    addQuad(wood, 3, -3);
    for (uint32_t base : {0u, 70000u})
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            wood.indices.push_back(base + k);
    ASSERT_GT(wood.vertices.size(), 65535u);

    expectBothQuadsShow(preview_, std::move(mesh));
}

TEST_F(PreviewViewTest, WoodWoundEitherWayIsDrawn) {
    // Two flat quads, one wound each way: a bend in a branch turns part of a
    // tube inside out, and skipping such faces would leave holes.
    TreeMesh mesh;
    addQuad(mesh.wood, 0, 0);
    addQuad(mesh.wood, 3, -3);
    mesh.wood.indices = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6};
    expectBothQuadsShow(preview_, std::move(mesh));
}

TEST_F(PreviewViewTest, LargeTreeIsDrawnLightWhileTurningAndInFullOnceStill) {
    const testing::LargeTree large;
    const TreeMesh mesh = buildTreeMesh(large.segments, large.levels, large.shapes, Random(1));
    ASSERT_GT(mesh.wood.triangleCount() + mesh.leaves.triangleCount(),
              PreviewRenderer::kLightAbove);

    preview_.showTreeOf(large.segments, large.levels, large.shapes, Random(1));
    showAndWait(preview_, kW, kH);
    auto* renderer = preview_.findChild<PreviewRenderer*>();
    ASSERT_NE(renderer, nullptr);
    ViewState view;
    view.Zoom = 170 / large.top;
    view.CurZradians = std::numbers::pi / 10;
    preview_.setView(view);
    EXPECT_TRUE(renderer->drawingLight());
    const QImage light = preview_.grabPicture();
    const int light_bark = testing::countPixels(light, isBark);
    const int light_leaves = testing::countPixels(light, isLeaf);
    EXPECT_GT(light_bark, 200);
    EXPECT_GT(light_leaves, 200);
    // Still for long enough: the full tree, whose leaves and wood cover
    // about what the light level's do, drawn otherwise.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !renderer->drawingLight(); }, 4 * PreviewRenderer::kSettleMs));
    testing::waitUntilDrawn(preview_);
    const QImage full = preview_.grabPicture();
    EXPECT_NE(full, light);
    const int full_leaves = testing::countPixels(full, isLeaf);
    EXPECT_GT(full_leaves, light_leaves / 2);
    EXPECT_LT(full_leaves, light_leaves * 2);
}

TEST_F(PreviewViewTest, TreeThatCannotBeMeshedSaysWhyUntilTheNextTree) {
    const SmallTree tree;
    preview_.setView(viewFor(tree));
    showAndWait(preview_, kW, kH);
    // The levels deleted after the tree grew.
    preview_.showTreeOf(tree.segments, LevelList{}, tree.shapes, Random(1));
    testing::waitUntilDrawn(preview_);
    EXPECT_EQ(preview_.message(), QString(kCannotShadeText) + kNoPropertiesSet);
    preview_.showTreeOf(tree.segments, tree.levels, tree.shapes, Random(1));
    testing::waitUntilDrawn(preview_);
    EXPECT_EQ(preview_.message(), QString());
    EXPECT_GT(testing::countPixels(preview_.grabPicture(), isBark), 100);
}

TEST_F(PreviewViewTest, DragIsHandedOutAsScrollBarSteps) {
    showAndWait(preview_, kW, kH);
    // The drawing child gets the mouse; the steps come from the preview.
    auto* surface = preview_.findChild<QOpenGLWidget*>();
    ASSERT_NE(surface, nullptr);
    QSignalSpy steps(&preview_, &PreviewView::dragSteps);
    const QPoint start(200, 200);
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(surface, start + QPoint(kDragStepPixels - 1, 0));  // not yet a step
    QTest::mouseMove(surface, start + QPoint(2 * kDragStepPixels + 3, -kDragStepPixels));
    QTest::mouseMove(surface, start + QPoint(3 * kDragStepPixels, -kDragStepPixels));
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier,
                        start + QPoint(3 * kDragStepPixels, -kDragStepPixels));
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0], (QList<QVariant>{2, -1}));
    EXPECT_EQ(steps[1], (QList<QVariant>{1, 0}));
}

// The wheel as the window system delivers it: to the widget under the
// pointer, from where it goes up to the parents that want it.
void turnWheel(QWidget& under_pointer, QPoint at, QPoint angle_delta) {
    QWheelEvent wheel(QPointF(at), QPointF(under_pointer.mapToGlobal(at)), QPoint(), angle_delta,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(&under_pointer, &wheel);
}

// The same drags and wheel turns given to the wireframe's view area and to
// the preview come out of both as the same pans and zooms, whose handlers the
// window shares.
TEST_F(PreviewViewTest, MiddleDragAndWheelComeOutAsFromTheWireframe) {
    const SmallTree tree;
    ViewState view;
    testing::ScriptedDialogs dialogs;
    ViewArea wireframe(tree.segments, view, dialogs);
    for (QWidget* w : {static_cast<QWidget*>(&wireframe), static_cast<QWidget*>(&preview_)}) {
        w->resize(kW, kH);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    QSignalSpy wire_pans(&wireframe, &ViewArea::pannedBy);
    QSignalSpy wire_wheels(&wireframe, &ViewArea::wheelTurned);
    QSignalSpy pans(&preview_, &PreviewView::panned);
    QSignalSpy wheels(&preview_, &PreviewView::wheeled);
    QSignalSpy steps(&preview_, &PreviewView::dragSteps);
    // The preview's drawing child gets the mouse, as in the window.
    auto* surface = preview_.findChild<QOpenGLWidget*>();
    ASSERT_NE(surface, nullptr);
    const QPoint start(200, 200);
    const QPoint path[] = {start + QPoint(5, -3), start + QPoint(5, -3), start + QPoint(7, -3),
                           start + QPoint(-40, 10)};
    for (QWidget* w : {static_cast<QWidget*>(&wireframe), static_cast<QWidget*>(surface)}) {
        QTest::mousePress(w, Qt::MiddleButton, Qt::NoModifier, start);
        for (const QPoint& at : path)
            QTest::mouseMove(w, at);
        // A left press during the middle drag neither ends it nor turns.
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, path[3]);
        QTest::mouseMove(w, path[3] + QPoint(kDragStepPixels * 2, 0));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, path[3] + QPoint(48, 0));
        QTest::mouseRelease(w, Qt::MiddleButton, Qt::NoModifier, path[3] + QPoint(48, 0));
        QTest::mouseMove(w, start);  // after the drag: nothing
    }
    for (QWidget* w : {static_cast<QWidget*>(&wireframe), static_cast<QWidget*>(surface)}) {
        turnWheel(*w, QPoint(120, 80), QPoint(0, 120));
        turnWheel(*w, QPoint(30, 300), QPoint(0, -240));
        turnWheel(*w, QPoint(30, 300), QPoint(120, 0));  // sideways: no zoom
    }

    const QList<QList<QVariant>> expected_pans = {
        {QPoint(5, -3)}, {QPoint(2, 0)}, {QPoint(-47, 13)}, {QPoint(48, 0)}};
    EXPECT_EQ(static_cast<QList<QList<QVariant>>>(pans), expected_pans);
    EXPECT_EQ(static_cast<QList<QList<QVariant>>>(wire_pans), expected_pans);
    const QList<QList<QVariant>> expected_wheels = {{QPointF(120, 80), 120},
                                                    {QPointF(30, 300), -240}};
    EXPECT_EQ(static_cast<QList<QList<QVariant>>>(wheels), expected_wheels);
    EXPECT_EQ(static_cast<QList<QList<QVariant>>>(wire_wheels), expected_wheels);
    EXPECT_TRUE(steps.empty());
}

// Asks for an OpenGL version no driver has: the driver hands out another,
// which the preview must not take for the one it needs.
QSurfaceFormat impossibleFormat() {
    QSurfaceFormat format = PreviewView::requiredFormat();
    format.setVersion(9, 9);
    return format;
}

TEST(PreviewWithoutContext, ShowsOneLineAndTheWireframeBesideItDraws) {
    const SmallTree tree;
    ViewState view = viewFor(tree);
    testing::ScriptedDialogs dialogs;
    QWidget window;
    auto* wireframe = new ViewArea(tree.segments, view, dialogs, &window);
    auto* preview = new PreviewView(&window, impossibleFormat());
    wireframe->setGeometry(0, 0, kW, kH);
    preview->setGeometry(kW, 0, kW, kH);
    EXPECT_FALSE(preview->glAvailable());

    window.resize(2 * kW, kH);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    wireframe->DrawTree();
    preview->setView(view);
    preview->showTreeOf(tree.segments, tree.levels, tree.shapes, Random(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->message(), kNoOpenGlText);
    EXPECT_EQ(preview->findChild<QOpenGLWidget*>(), nullptr);
    // A tree that cannot be meshed does not replace the line.
    preview->showTreeOf(tree.segments, LevelList{}, tree.shapes, Random(1));
    EXPECT_EQ(preview->message(), kNoOpenGlText);
    EXPECT_FALSE(preview->grabPicture().isNull());

    // What the X server shows: the wireframe's black lines on the left.
    QTest::qWait(50);
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(shown.isNull());
    const QImage left = shown.copy(0, 0, wireframe->width(), wireframe->height());
    EXPECT_GT(testing::countPixels(left, [](QColor c) { return c.value() < 40; }), 100);
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace vimble::ui
