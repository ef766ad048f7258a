// The preview's camera against the wireframe's projection: a model point
// lands in the pixel ProjectPoint gives it, so switching views keeps the
// tree in place; and the depth puts the viewer where the picture says.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/preview/preview_camera.h"
#include "view/wireframe.h"

namespace vimble::ui {
namespace {

constexpr double kPi = std::numbers::pi;

struct Clip {
    double x, y, z;
};

Clip apply(const PreviewCamera& cam, const TPoint3D& p) {
    auto row = [&](int r) {
        const auto m = [&](int c) {
            return static_cast<double>(cam.clip[static_cast<std::size_t>(c * 4 + r)]);
        };
        return m(0) * p.X + m(1) * p.Y + m(2) * p.Z + m(3);
    };
    EXPECT_NEAR(row(3), 1, 1e-12) << "a parallel projection keeps w at 1";
    return {row(0), row(1), row(2)};
}

TEST(PreviewCamera, PointsLandInTheWireframesPixels) {
    const struct {
        double turn, tilt;
        long double zoom;
        int16_t w, h;
        double offset_x = 0, offset_y = 0;  // the picture shifted, as Fit does
    } views[] = {
        {0, 0, 10, 300, 200},
        {0.7, -0.4, 23, 301, 199},
        {-2.2, kPi / 2, 4, 640, 480},
        {kPi, 2.5, 17.5, 333, 444},  // heights flipped: the viewer behind the tree
        {0.7, -0.4, 23, 301, 199, 37.5, -12},
        {kPi, 2.5, 17.5, 333, 444, -120, 64.25},
    };
    const TPoint3D points[] = {{0, 0, 0},     {0, 0, 1},        {1, 0, 0},       {0, 1, 0},
                               {0, -1, 0},    {-3.3, 2.1, 4.7}, {2.5, -1.25, 6}, {-0.4, -0.7, 0.2},
                               {5.1, 4.9, 3}, {-4, 0.3, 8.8}};
    for (const auto& v : views) {
        ViewState view;
        view.CurZradians = v.turn;
        view.CurXYradians = v.tilt;
        view.Zoom = v.zoom;
        view.OffsetX = v.offset_x;
        view.OffsetY = v.offset_y;
        const ViewSize size{v.w, v.h};
        const PreviewCamera cam = previewCamera(view, v.w, v.h, 20);
        for (const TPoint3D& p : points) {
            SCOPED_TRACE(::testing::Message()
                         << "turn " << v.turn << " tilt " << v.tilt << " offset " << v.offset_x
                         << "," << v.offset_y << " point " << p.X << "," << p.Y << "," << p.Z);
            const ScreenPoint s = ProjectPoint(p, view, size);
            const Clip c = apply(cam, p);
            // OpenGL's window coordinates: pixel i spans [i, i + 1), rows
            // counted from the bottom.
            const double gx = (c.x + 1) / 2 * v.w;
            const double gy = (c.y + 1) / 2 * v.h;
            // The camera must put the point inside the pixel the wireframe
            // rounds it to, up to the float rounding of the matrix.
            EXPECT_NEAR(gx, s.x + 0.5, 0.5 + 1e-3);
            EXPECT_NEAR(gy, v.h - s.y - 0.5, 0.5 + 1e-3);
            EXPECT_GT(c.z, -1);
            EXPECT_LT(c.z, 1);
        }
    }
}

TEST(PreviewCamera, ViewerSeesFromAboveAndInFront) {
    // Two points that the projection puts on one spot: the higher one, in
    // front, hides the other at tilt 0; with the heights flipped the viewer
    // is behind and above, so the higher one, now behind, still hides it.
    const double sb = std::sin(kPi / 7);
    for (double tilt : {0.0, 0.6, 2.6}) {
        SCOPED_TRACE(tilt);
        ViewState view;
        view.CurXYradians = tilt;
        const PreviewCamera cam = previewCamera(view, 400, 300, 10);
        const double c = std::cos(tilt);
        const TPoint3D low{0, 0, 0};
        // Along the flattened direction (c, c, 2 sin b) at turn 0.
        const TPoint3D high{0.5 * c, 0.5 * c, 0.5 * 2 * sb};
        const Clip a = apply(cam, low);
        const Clip b = apply(cam, high);
        EXPECT_NEAR(a.x, b.x, 1e-6);
        EXPECT_NEAR(a.y, b.y, 1e-6);
        EXPECT_LT(b.z, a.z) << "nearer is smaller in OpenGL's depth";
    }
}

TEST(PreviewCamera, LightComesFromAboveAndTurnsWithTheView) {
    ViewState view;
    const PreviewCamera straight = previewCamera(view, 100, 100, 1);
    view.CurZradians = kPi / 2;
    const PreviewCamera turned = previewCamera(view, 100, 100, 1);
    for (const PreviewCamera* cam : {&straight, &turned}) {
        const auto& l = cam->light;
        EXPECT_NEAR(l[0] * l[0] + l[1] * l[1] + l[2] * l[2], 1, 1e-6);
        EXPECT_GT(l[2], 0.5);
    }
    // A quarter turn of the model turns the light a quarter the other way
    // in model coordinates, so it stays where it was on the screen.
    EXPECT_NEAR(turned.light[0], straight.light[1], 1e-6);
    EXPECT_NEAR(turned.light[1], -straight.light[0], 1e-6);
}

}  // namespace
}  // namespace vimble::ui
