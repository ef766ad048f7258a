// The pictures on the preview's meshes, as the planted model carries them:
// the bark picture on the wood, the leaf picture on the leaves with its
// alpha cutting the outline out of a card, the right way up, painted again
// for a new outline; and the leaf form that Plant will use.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <numbers>
#include <vector>

#include "export/mesh/tree_mesh.h"
#include "export/pictures/bark_picture.h"
#include "export/plant_options.h"
#include "tree/leaf_shape.h"
#include "ui/preview/preview_camera.h"
#include "ui/preview/preview_renderer.h"
#include "ui/preview/preview_view.h"
#include "ui_gl/preview_fixture.h"

namespace vimble::ui {
namespace {

using testing::isLeaf;
using testing::showAndWait;
using testing::SmallTree;

constexpr int kW = 400;
constexpr int kH = 400;

class PreviewPicturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!preview_.glAvailable())
            GTEST_FAIL() << "no OpenGL 3.3 context on this display; run under xvfb-run";
    }
    PreviewView preview_;
};

double linear(double srgb) {
    return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

// The mean of some colours in linear light, each component 0..1.
struct Mean {
    double r = 0, g = 0, b = 0;
    int n = 0;

    void add(double r8, double g8, double b8) {
        r += linear(r8 / 255);
        g += linear(g8 / 255);
        b += linear(b8 / 255);
        ++n;
    }
    // The hue as two ratios, which lighting that scales all three leaves.
    double redOverGreen() const { return r / g; }
    double blueOverGreen() const { return b / g; }
};

TEST_F(PreviewPicturesTest, TrunkWearsTheBarkPicture) {
    const SmallTree tree;
    // Close to the trunk's foot: below the first branches nothing stands in
    // front of it.
    ViewState view;
    view.Zoom = 1600 / tree.top;
    view.OffsetY = 150;
    preview_.setView(view);
    preview_.showTreeOf(tree.segments, tree.levels, tree.shapes, Random(4));
    showAndWait(preview_, kW, kH);
    const QImage picture = preview_.grabPicture();

    // The pixels down the trunk's middle, from its foot up to a quarter of
    // the tree's height or the picture's top.
    std::vector<QColor> strip;
    for (std::size_t i = 1; i < tree.segments.size(); ++i) {
        const TSegment& s = tree.segments[i];
        if (s.Level != 0 || s.EndPoint.Z > tree.top / 4)
            continue;
        const ScreenPoint a = ProjectPoint(s.StartPoint, view, {kW, kH});
        const ScreenPoint b = ProjectPoint(s.EndPoint, view, {kW, kH});
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        for (int k = 0; k < steps; ++k) {
            const int x = a.x + (b.x - a.x) * k / steps;
            const int y = a.y + (b.y - a.y) * k / steps;
            if (x >= 0 && y >= 0 && x < kW && y < kH)
                strip.push_back(picture.pixelColor(x, y));
        }
    }
    ASSERT_GT(strip.size(), 150u) << "the trunk should run far up the picture";

    // One colour lit by one sun hardly changes along a straight trunk (a
    // spread below one step); the bark's dark fissures and paler plates do.
    double sum = 0;
    double squares = 0;
    for (const QColor& c : strip) {
        sum += c.value();
        squares += c.value() * c.value();
    }
    const auto n = static_cast<double>(strip.size());
    const double spread = std::sqrt(squares / n - (sum / n) * (sum / n));
    EXPECT_GT(spread, 8) << "the bark should vary along the trunk";

    // The light scales the bark's colours, it does not change their hue: the
    // strip's mean has the picture's own, read as linear light from sRGB.
    Mean shown;
    for (const QColor& c : strip)
        shown.add(c.red(), c.green(), c.blue());
    const BarkPictures bark = makeBarkPictures();
    Mean painted;
    for (std::size_t k = 0; k < bark.colour.rgba.size(); k += 4)
        painted.add(bark.colour.rgba[k], bark.colour.rgba[k + 1], bark.colour.rgba[k + 2]);
    EXPECT_NEAR(shown.redOverGreen(), painted.redOverGreen(), 0.12 * painted.redOverGreen());
    EXPECT_NEAR(shown.blueOverGreen(), painted.blueOverGreen(), 0.12 * painted.blueOverGreen());
}

// A point of a card, in the unit box of the leaf picture: u across from the
// left, v up from the leaf's base.
struct CardPoint {
    double u, v;
    bool leaf;  // whether the outline covers it
};

// One leaf card standing upright and facing the viewer of the default view:
// its width along (-1, 1, 0) / sqrt 2, which the view shows straight
// across, its height along Z, its base at height kCardBase.
constexpr double kCardWidth = 4;
constexpr double kCardHeight = 4;
constexpr double kCardBase = 1;

TPoint3D cardPoint(double u, double v) {
    const double across = (u - 0.5) * kCardWidth / std::numbers::sqrt2;
    return {-across, across, kCardBase + v * kCardHeight};
}

TreeMesh leafCard(const TLeafShape& outline) {
    TreeMesh mesh;
    const std::array<std::array<float, 2>, 4> uvs = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (const auto& uv : uvs) {
        const TPoint3D p = cardPoint(uv[0], uv[1]);
        MeshVertex v;
        v.position = {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
        v.normal = {static_cast<float>(std::numbers::sqrt2 / 2),
                    static_cast<float>(std::numbers::sqrt2 / 2), 0};
        v.uv = uv;
        mesh.leaves.vertices.push_back(v);
    }
    mesh.leaves.indices = {0, 1, 2, 0, 2, 3};
    mesh.leaves.polygons = 1;
    mesh.leaf_points = 4;
    mesh.leaf_outline = outline;
    return mesh;
}

TEST_F(PreviewPicturesTest, CardShowsItsOutlineTheRightWayUpAndFollowsANewOne) {
    LeafShapes shapes{};
    InitLeafShapes(shapes);
    const struct {
        int leaf_type;
        std::vector<CardPoint> points;
    } cases[] = {
        // A triangle on its base: the bottom corners are leaf, the top ones
        // are not; a picture upside down would have it the other way.
        {2,  // "3P wide"
         {{0.15, 0.1, true},
          {0.85, 0.1, true},
          {0.5, 0.5, true},
          {0.1, 0.9, false},
          {0.9, 0.9, false}}},
        // A diamond on the same card: the picture is painted again for it,
        // and all four corners of the card are cut away.
        {5,  // "4P simetric wide"
         {{0.15, 0.1, false},
          {0.85, 0.1, false},
          {0.5, 0.5, true},
          {0.15, 0.5, true},
          {0.1, 0.9, false},
          {0.9, 0.9, false}}},
    };
    ViewState view;
    view.Zoom = 50;
    view.OffsetY = 50 * (kCardBase + kCardHeight / 2);  // the card's middle in the picture's
    preview_.setView(view);
    for (const auto& c : cases) {
        SCOPED_TRACE(kLeafTypeNames[static_cast<std::size_t>(c.leaf_type)]);
        preview_.setTree(leafCard(shapes[static_cast<std::size_t>(c.leaf_type)]));
        showAndWait(preview_, kW, kH);
        const QImage picture = preview_.grabPicture();
        for (const CardPoint& p : c.points) {
            SCOPED_TRACE(::testing::Message() << "card point " << p.u << "," << p.v);
            const ScreenPoint at = ProjectPoint(cardPoint(p.u, p.v), view, {kW, kH});
            const QColor colour = picture.pixelColor(at.x, at.y);
            if (p.leaf) {
                EXPECT_TRUE(isLeaf(colour)) << colour.name().toStdString();
            } else {
                // The background or a grid line behind the card.
                EXPECT_FALSE(isLeaf(colour)) << colour.name().toStdString();
                EXPECT_GT(colour.value(), 150) << colour.name().toStdString();
            }
        }
    }
}

// A flat square of wood facing the viewer as the leaf card does, showing a
// quarter of the bark picture both ways, so that a texel spans more than a
// pixel; with `mirrored` the picture's U runs right to left.
TreeMesh woodSquare(bool mirrored) {
    TreeMesh mesh;
    for (const auto& [s, t] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}}) {
        const TPoint3D p = cardPoint(s, t);
        MeshVertex v;
        v.position = {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
        v.normal = {static_cast<float>(std::numbers::sqrt2 / 2),
                    static_cast<float>(std::numbers::sqrt2 / 2), 0};
        v.uv = {0.25f * (mirrored ? 1 - s : s), 0.25f * t};
        mesh.wood.vertices.push_back(v);
    }
    mesh.wood.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

TEST_F(PreviewPicturesTest, BarkReliefTakesTheLightFromWhereTheNormalMapFaces) {
    // Where the normal map tilts towards the light the bark is brighter for
    // its colour than where it tilts away; told apart only if the picture's
    // right and up are found on the wood, the mirrored way too.
    const BarkPictures bark = makeBarkPictures();
    ViewState view;
    view.Zoom = 50;
    view.OffsetY = 50 * (kCardBase + kCardHeight / 2);
    preview_.setView(view);
    const PreviewCamera cam = previewCamera(view, kW, kH, 10);
    const double light[3] = {cam.light[0], cam.light[1], cam.light[2]};
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as painted");
        preview_.setTree(woodSquare(mirrored));
        showAndWait(preview_, kW, kH);
        const QImage picture = preview_.grabPicture();
        // The model's directions of the picture's right and up.
        const double right[3] = {(mirrored ? 1 : -1) / std::numbers::sqrt2,
                                 (mirrored ? -1 : 1) / std::numbers::sqrt2, 0};
        const double up[3] = {0, 0, 1};
        // Light over colour, where the relief tilts towards the light and
        // where it tilts away.
        double toward_sum = 0, away_sum = 0;
        int toward_n = 0, away_n = 0;
        constexpr int kSteps = 60;
        for (int i = 3; i < kSteps - 3; ++i)
            for (int j = 3; j < kSteps - 3; ++j) {
                const double s = (i + 0.5) / kSteps;
                const double t = (j + 0.5) / kSteps;
                const int x = static_cast<int>(0.25 * (mirrored ? 1 - s : s) * bark.normal.width);
                const int y =
                    bark.normal.height - 1 - static_cast<int>(0.25 * t * bark.normal.height);
                const uint8_t* m = bark.normal.pixel(x, y);
                const double mx = m[0] / 127.5 - 1;
                const double my = m[1] / 127.5 - 1;
                double tilt = 0;
                for (int k = 0; k < 3; ++k)
                    tilt += (right[k] * mx + up[k] * my) * light[k];
                const uint8_t* c = bark.colour.pixel(x, y);
                const double albedo =
                    linear(c[0] / 255.0) + linear(c[1] / 255.0) + linear(c[2] / 255.0);
                if (albedo < 0.02)
                    continue;  // too dark to measure its light by
                const ScreenPoint at = ProjectPoint(cardPoint(s, t), view, {kW, kH});
                const QColor shown = picture.pixelColor(at.x, at.y);
                const double ratio =
                    (linear(shown.redF()) + linear(shown.greenF()) + linear(shown.blueF())) /
                    albedo;
                if (tilt > 0.15) {
                    toward_sum += ratio;
                    ++toward_n;
                } else if (tilt < -0.15) {
                    away_sum += ratio;
                    ++away_n;
                }
            }
        ASSERT_GT(toward_n, 100);
        ASSERT_GT(away_n, 100);
        // About 2.5 times as bright; a frame turned the wrong way either
        // way, or no relief, gives about the same.
        EXPECT_GT(toward_sum / toward_n, 1.5 * away_sum / away_n);
    }
}

TEST_F(PreviewPicturesTest, LeavesAsCardsShowTheOutlinesThePictureCutsFromThem) {
    SmallTree tree;
    tree.levels[0].LeafType = 2;  // "3P wide": a card is twice its area
    ViewState view;
    view.Zoom = 170 / tree.top;
    preview_.setView(view);
    preview_.showTreeOf(tree.segments, tree.levels, tree.shapes, Random(4));
    showAndWait(preview_, kW, kH);
    auto* renderer = preview_.findChild<PreviewRenderer*>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->tree().leaf_points, 3);
    const int outline_pixels = testing::countPixels(preview_.grabPicture(), isLeaf);
    ASSERT_GT(outline_pixels, 500);

    // The form the next Plant uses: the tree shown keeps its leaves until
    // it is shown again.
    preview_.setLeafForm(LeafForm::kCard);
    EXPECT_EQ(renderer->tree().leaf_points, 3);
    preview_.showTreeOf(tree.segments, tree.levels, tree.shapes, Random(4));
    testing::waitUntilDrawn(preview_);
    EXPECT_EQ(renderer->tree().leaf_points, 4);
    const int card_pixels = testing::countPixels(preview_.grabPicture(), isLeaf);
    // Cut by the picture's alpha, the cards cover what the outlines did, up
    // to the smoothed edge; uncut they would cover nearly twice as much.
    EXPECT_NEAR(card_pixels, outline_pixels, 0.12 * outline_pixels);
}

}  // namespace
}  // namespace vimble::ui
