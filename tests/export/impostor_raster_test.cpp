// The impostor's software rasteriser: which samples a triangle covers, which
// surface is in front, the cut of a cut-out picture, which way up a picture
// reads, the light, and the same bytes on any number of threads.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "export/impostor/colour_bleed.h"
#include "export/impostor/ortho_raster.h"
#include "export/impostor/texture_sampler.h"

namespace vimble {
namespace {

using Rgba = std::array<uint8_t, 4>;

constexpr int kSide = 16;
constexpr int kSamples = 4;

Picture filled(Rgba colour, int width = 4, int height = 4) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy(colour.begin(), colour.end(), p.pixel(x, y));
    return p;
}

Rgba at(const Picture& p, int x, int y) {
    const uint8_t* c = p.pixel(x, y);
    return {c[0], c[1], c[2], c[3]};
}

// A corner of the default view's plane: x across, z up, y the depth (the
// viewer is at -y); normal towards the viewer.
MeshVertex corner(double x, double z, double depth = 0, std::array<float, 2> uv = {0, 0}) {
    MeshVertex v;
    v.position = {static_cast<float>(x), static_cast<float>(depth), static_cast<float>(z)};
    v.normal = {0, -1, 0};
    v.uv = uv;
    return v;
}

// The default view: one model unit a pixel, kSide pixels a side, the
// picture's top at z = kSide.
OrthoView unitView() {
    OrthoView v;
    v.x_min = 0;
    v.x_max = kSide;
    v.y_min = 0;
    v.y_max = kSide;
    v.width = kSide;
    v.height = kSide;
    return v;
}

// Flat colours: the picture's own, unlit.
RasterOptions flat() {
    RasterOptions o;
    o.samples = kSamples;
    o.ambient = 1;
    o.diffuse = 0;
    return o;
}

struct Scene {
    std::vector<std::vector<MeshVertex>> vertices;
    std::vector<std::vector<uint32_t>> indices;
    std::vector<std::size_t> material;
    std::vector<Picture> pictures;
    std::vector<bool> cut;

    std::size_t addPicture(Picture p, bool alpha_cut = false) {
        pictures.push_back(std::move(p));
        cut.push_back(alpha_cut);
        return pictures.size() - 1;
    }
    void add(std::vector<MeshVertex> v, std::vector<uint32_t> i, std::size_t m) {
        vertices.push_back(std::move(v));
        indices.push_back(std::move(i));
        material.push_back(m);
    }
    std::vector<Picture> render(std::vector<OrthoView> views, const RasterOptions& options,
                                unsigned workers = 1) const {
        std::vector<RasterMesh> meshes;
        for (std::size_t k = 0; k < vertices.size(); ++k)
            meshes.push_back({vertices[k], indices[k], material[k]});
        std::vector<RasterMaterial> materials;
        for (std::size_t k = 0; k < pictures.size(); ++k)
            materials.push_back({&pictures[k], cut[k]});
        return renderOrthoViews(meshes, materials, views, options, workers);
    }
    Picture render(const RasterOptions& options = flat()) const {
        return render({unitView()}, options).front();
    }
};

// Twice the signed area of (a, b, p).
double edge(std::array<double, 2> a, std::array<double, 2> b, std::array<double, 2> p) {
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

TEST(OrthoRaster, TriangleCoversExactlyTheSamplesInsideIt) {
    // Corners on the fixed-point grid (multiples of 1/64 of a pixel) so that
    // what the rasteriser sees is what is written here; none of them lets
    // an edge run through a sample, which the test checks.
    const std::vector<std::array<std::array<double, 2>, 3>> triangles = {
        {{{83 / 64.0, 133 / 64.0}, {941 / 64.0, 250 / 64.0}, {397 / 64.0, 851 / 64.0}}},
        // the other winding
        {{{83 / 64.0, 133 / 64.0}, {397 / 64.0, 851 / 64.0}, {941 / 64.0, 250 / 64.0}}},
        // a sliver thinner than a pixel, running across
        {{{17 / 64.0, 501 / 64.0}, {1011 / 64.0, 530 / 64.0}, {1011 / 64.0, 549 / 64.0}}},
        // partly outside the picture
        {{{-301 / 64.0, -91 / 64.0}, {701 / 64.0, 1303 / 64.0}, {1403 / 64.0, 203 / 64.0}}},
    };
    for (const auto& t : triangles) {
        Scene scene;
        scene.add({corner(t[0][0], t[0][1]), corner(t[1][0], t[1][1]), corner(t[2][0], t[2][1])},
                  {0, 1, 2}, scene.addPicture(filled({200, 40, 10, 255})));
        const Picture p = scene.render();
        const double sense = edge(t[0], t[1], t[2]) > 0 ? 1 : -1;
        for (int py = 0; py < kSide; ++py)
            for (int px = 0; px < kSide; ++px) {
                int inside = 0;
                for (int j = 0; j < kSamples; ++j)
                    for (int i = 0; i < kSamples; ++i) {
                        const std::array<double, 2> s{px + (i + 0.5) / kSamples,
                                                      kSide - (py + (j + 0.5) / kSamples)};
                        const double e[3] = {edge(t[0], t[1], s), edge(t[1], t[2], s),
                                             edge(t[2], t[0], s)};
                        ASSERT_TRUE(e[0] != 0 && e[1] != 0 && e[2] != 0) << "fixture on an edge";
                        inside += sense * e[0] > 0 && sense * e[1] > 0 && sense * e[2] > 0;
                    }
                const int alpha = at(p, px, py)[3];
                EXPECT_EQ(alpha, std::lround(255.0 * inside / (kSamples * kSamples)))
                    << "pixel " << px << ", " << py;
                if (inside > 0) {
                    EXPECT_EQ(at(p, px, py)[0], 200) << "pixel " << px << ", " << py;
                }
            }
    }
}

TEST(OrthoRaster, TrianglesSharingEdgesLeaveNoGap) {
    // A fan of eight triangles round a centre that lies on a sample, its
    // spokes through sample centres: every sample of the square is drawn
    // by one of them.
    Scene scene;
    std::vector<MeshVertex> v{corner(8.125, 8.125)};
    const double ring[8][2] = {{2, 2},   {8.125, 2},  {14, 2}, {14, 8.125},
                               {14, 14}, {8.125, 14}, {2, 14}, {2, 8.125}};
    for (const auto& r : ring)
        v.push_back(corner(r[0], r[1]));
    std::vector<uint32_t> fan;
    for (uint32_t k = 0; k < 8; ++k)
        fan.insert(fan.end(), {0, 1 + k, 1 + (k + 1) % 8});
    scene.add(v, fan, scene.addPicture(filled({255, 255, 255, 255})));
    const Picture p = scene.render();
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            const bool in = px >= 2 && px < 14 && py >= 2 && py < 14;
            EXPECT_EQ(at(p, px, py)[3], in ? 255 : 0) << "pixel " << px << ", " << py;
        }
}

TEST(OrthoRaster, NearestSurfaceIsDrawnWhateverTheOrder) {
    for (const bool near_first : {true, false}) {
        Scene scene;
        const std::size_t red = scene.addPicture(filled({255, 0, 0, 255}));
        const std::size_t blue = scene.addPicture(filled({0, 0, 255, 255}));
        // The near square on the left half, the far one over all of it.
        const auto square = [](double x0, double x1, double depth) {
            return std::vector<MeshVertex>{corner(x0, 0, depth), corner(x1, 0, depth),
                                           corner(x1, kSide, depth), corner(x0, kSide, depth)};
        };
        const std::vector<uint32_t> two{0, 1, 2, 0, 2, 3};
        if (near_first) {
            scene.add(square(0, 8, -1), two, red);
            scene.add(square(0, kSide, 3), two, blue);
        } else {
            scene.add(square(0, kSide, 3), two, blue);
            scene.add(square(0, 8, -1), two, red);
        }
        const Picture p = scene.render();
        EXPECT_EQ(at(p, 3, 8), (Rgba{255, 0, 0, 255})) << near_first;
        EXPECT_EQ(at(p, 12, 8), (Rgba{0, 0, 255, 255})) << near_first;
    }
}

TEST(OrthoRaster, ClosedSurfacesShowTheirNearSide) {
    // A box, its side towards the viewer red and the rest blue, all of it
    // closed with normals pointing out: the red side is what shows, whichever
    // is drawn first and whichever way the triangles are wound.
    for (const bool red_first : {true, false}) {
        Scene scene;
        const std::size_t red = scene.addPicture(filled({255, 0, 0, 255}));
        const std::size_t blue = scene.addPicture(filled({0, 0, 255, 255}));
        const auto face = [](std::array<float, 3> normal, std::array<std::array<float, 3>, 4> c) {
            std::vector<MeshVertex> v;
            for (const auto& p : c) {
                MeshVertex m;
                m.position = p;
                m.normal = normal;
                v.push_back(m);
            }
            return v;
        };
        const float lo = 4, hi = 12;
        const auto front =
            face({0, -1, 0}, {{{lo, lo, lo}, {hi, lo, lo}, {hi, lo, hi}, {lo, lo, hi}}});
        const auto back =
            face({0, 1, 0}, {{{lo, hi, lo}, {lo, hi, hi}, {hi, hi, hi}, {hi, hi, lo}}});
        const auto left =
            face({-1, 0, 0}, {{{lo, lo, lo}, {lo, lo, hi}, {lo, hi, hi}, {lo, hi, lo}}});
        const std::vector<uint32_t> two{0, 1, 2, 0, 2, 3};
        const std::vector<uint32_t> reversed{0, 2, 1, 0, 3, 2};
        if (red_first)
            scene.add(front, two, red);
        scene.add(back, reversed, blue);
        scene.add(left, two, blue);
        if (!red_first)
            scene.add(front, reversed, red);
        std::vector<RasterMesh> meshes;
        for (std::size_t k = 0; k < scene.vertices.size(); ++k)
            meshes.push_back({scene.vertices[k], scene.indices[k], scene.material[k]});
        const std::vector<RasterMaterial> materials{{&scene.pictures[0], false, true},
                                                    {&scene.pictures[1], false, true}};
        const std::vector<OrthoView> views{unitView()};
        const Picture p = renderOrthoViews(meshes, materials, views, flat(), 1).front();
        EXPECT_EQ(at(p, 8, 8), (Rgba{255, 0, 0, 255})) << red_first;
        EXPECT_EQ(at(p, 1, 8)[3], 0) << red_first;
    }
}

TEST(OrthoRaster, CutOutPictureCutsWhereItsAlphaIsBelowHalf) {
    // A picture opaque on its left half, 100 of 255 on its right: over a
    // far square, cut, its right half shows the far square; uncut, not.
    Picture half = filled({0, 255, 0, 255}, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            half.pixel(x, y)[3] = 100;
    for (const bool cut : {true, false}) {
        Scene scene;
        const std::size_t leaf = scene.addPicture(half, cut);
        const std::size_t far = scene.addPicture(filled({0, 0, 255, 255}));
        scene.add({corner(0, 0, -1, {0, 0}), corner(kSide, 0, -1, {1, 0}),
                   corner(kSide, kSide, -1, {1, 1}), corner(0, kSide, -1, {0, 1})},
                  {0, 1, 2, 0, 2, 3}, leaf);
        scene.add(
            {corner(0, 0, 2), corner(kSide, 0, 2), corner(kSide, kSide, 2), corner(0, kSide, 2)},
            {0, 1, 2, 0, 2, 3}, far);
        const Picture p = scene.render();
        EXPECT_EQ(at(p, 3, 5)[1], 255) << cut;
        EXPECT_EQ(at(p, 12, 5)[2], cut ? 255 : 0) << cut;
        EXPECT_EQ(at(p, 12, 5)[3], 255) << cut;
    }
    // Cut away entirely, with nothing behind: no alpha.
    Scene alone;
    alone.add({corner(0, 0, 0, {0.75f, 0.5f}), corner(kSide, 0, 0, {0.8f, 0.5f}),
               corner(0, kSide, 0, {0.75f, 0.6f})},
              {0, 1, 2}, alone.addPicture(half, true));
    EXPECT_EQ(at(alone.render(), 2, 12)[3], 0);
}

TEST(OrthoRaster, PictureReadsUprightAndUnmirrored) {
    // Each quarter of the picture its own colour; the square maps it with
    // U to the right and V up, as the models' texture coordinates do.
    Picture quarters(8, 8);
    const Rgba colours[2][2] = {{{255, 0, 0, 255}, {0, 255, 0, 255}},     // top: left, right
                                {{0, 0, 255, 255}, {255, 255, 0, 255}}};  // bottom
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgba& c = colours[y / 4][x / 4];
            std::copy(c.begin(), c.end(), quarters.pixel(x, y));
        }
    Scene scene;
    scene.add({corner(0, 0, 0, {0, 0}), corner(kSide, 0, 0, {1, 0}),
               corner(kSide, kSide, 0, {1, 1}), corner(0, kSide, 0, {0, 1})},
              {0, 1, 2, 0, 2, 3}, scene.addPicture(quarters));
    const Picture p = scene.render();
    EXPECT_EQ(at(p, 3, 3), colours[0][0]);
    EXPECT_EQ(at(p, 12, 3), colours[0][1]);
    EXPECT_EQ(at(p, 3, 12), colours[1][0]);
    EXPECT_EQ(at(p, 12, 12), colours[1][1]);
}

TEST(OrthoRaster, ViewsPlaceThePictureByTheirAxes) {
    // A small square that lies to the right of and above each view's
    // middle shows in the picture's top right quarter.
    struct Case {
        const char* name;
        OrthoView view;
        std::array<std::array<float, 3>, 4> square;
    };
    OrthoView top = unitView();
    top.up = {0, 1, 0};  // looking down from +z
    OrthoView from_x = unitView();
    from_x.right = {0, 1, 0};  // looking from +x
    OrthoView offset = unitView();
    offset.origin = {100, 0, 50};
    offset.x_min = offset.y_min = -8;
    offset.x_max = offset.y_max = 8;
    const std::vector<Case> cases = {
        {"side", unitView(), {{{12, 0, 12}, {15, 0, 12}, {15, 0, 15}, {12, 0, 15}}}},
        {"top", top, {{{12, 12, 0}, {15, 12, 0}, {15, 15, 0}, {12, 15, 0}}}},
        {"from x", from_x, {{{0, 12, 12}, {0, 15, 12}, {0, 15, 15}, {0, 12, 15}}}},
        {"offset", offset, {{{104, 0, 54}, {107, 0, 54}, {107, 0, 57}, {104, 0, 57}}}},
    };
    for (const Case& c : cases) {
        Scene scene;
        std::vector<MeshVertex> v;
        for (const auto& q : c.square) {
            MeshVertex m;
            m.position = q;
            m.normal = {0, 0, 1};
            v.push_back(m);
        }
        scene.add(v, {0, 1, 2, 0, 2, 3}, scene.addPicture(filled({9, 9, 9, 255})));
        const Picture p = scene.render({c.view}, flat()).front();
        EXPECT_EQ(at(p, 13, 2)[3], 255) << c.name;
        for (const auto& [x, y] : {std::pair{2, 2}, {13, 13}, {2, 13}})
            EXPECT_EQ(at(p, x, y)[3], 0) << c.name << " at " << x << ", " << y;
    }
}

TEST(OrthoRaster, LightFallsFromTheViewersSideAndAboveOnBothSides) {
    // A grey square with the normals given; the default view's toward is
    // -y, its up +z, its right +x.
    const RasterOptions options;
    const std::array<double, 3> light = options.light;
    const double length =
        std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    // The light in model axes: right x, up z, toward -y.
    const std::array<float, 3> to_light{static_cast<float>(light[0] / length),
                                        static_cast<float>(-light[2] / length),
                                        static_cast<float>(light[1] / length)};
    struct Case {
        const char* name;
        std::array<float, 3> normal;
        double cosine;  // of the angle to the light, of the side the viewer sees
    };
    const std::vector<Case> cases = {
        {"facing the viewer", {0, -1, 0}, light[2] / length},
        {"its back to the viewer", {0, 1, 0}, light[2] / length},
        {"facing the light", to_light, 1},
        {"facing down", {0, 0, -1}, 0},
    };
    const uint8_t grey = 128;
    for (const Case& c : cases) {
        Scene scene;
        std::vector<MeshVertex> v{corner(0, 0), corner(kSide, 0), corner(kSide, kSide),
                                  corner(0, kSide)};
        for (MeshVertex& m : v)
            m.normal = c.normal;
        scene.add(v, {0, 1, 2, 0, 2, 3}, scene.addPicture(filled({grey, grey, grey, 255})));
        const Picture p = scene.render({unitView()}, options).front();
        const auto lit = static_cast<float>(options.ambient + options.diffuse * c.cosine);
        const int expected = srgbFromLinear(linearFromSrgb(grey) * lit);
        EXPECT_NEAR(at(p, 8, 8)[0], expected, 1) << c.name;
    }
}

// Triangles strewn about with a simple generator of its own, in two
// materials, one of them cut.
Scene strewn(int triangles) {
    Scene scene;
    const std::size_t solid = scene.addPicture(filled({120, 80, 40, 255}));
    Picture spotted = filled({40, 200, 60, 255}, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            spotted.pixel(x, y)[3] = (x + y) % 3 == 0 ? 0 : 255;
    const std::size_t leaf = scene.addPicture(spotted, true);
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    for (std::size_t m : {solid, leaf}) {
        std::vector<MeshVertex> v;
        std::vector<uint32_t> idx;
        for (int t = 0; t < triangles; ++t) {
            const double x = next() * kSide;
            const double z = next() * kSide;
            const double depth = next() * 10;
            for (int k = 0; k < 3; ++k) {
                MeshVertex c = corner(x + next() * 4 - 2, z + next() * 4 - 2, depth + next(),
                                      {static_cast<float>(next()), static_cast<float>(next())});
                c.normal = {static_cast<float>(next() - 0.5), static_cast<float>(next() - 0.5),
                            static_cast<float>(next() - 0.5)};
                v.push_back(c);
                idx.push_back(static_cast<uint32_t>(idx.size()));
            }
        }
        scene.add(std::move(v), std::move(idx), m);
    }
    return scene;
}

TEST(OrthoRaster, SameBytesForAnyNumberOfThreads) {
    const Scene scene = strewn(3000);
    OrthoView tall = unitView();
    tall.width = 40;
    tall.height = 200;  // many bands
    OrthoView top = unitView();
    top.up = {0, 1, 0};
    const std::vector<OrthoView> views{tall, top};
    const std::vector<Picture> one = scene.render(views, RasterOptions{}, 1);
    for (const unsigned workers : {2u, 7u}) {
        const std::vector<Picture> many = scene.render(views, RasterOptions{}, workers);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t k = 0; k < one.size(); ++k)
            EXPECT_EQ(many[k].rgba, one[k].rgba) << workers << " threads, view " << k;
    }
}

TEST(ColourBleed, TransparentPixelsTakeTheColourOfTheShapeNearest) {
    Picture p = filled({0, 0, 0, 0}, 16, 16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::copy_n(Rgba{250, 10, 10, 255}.data(), 4, p.pixel(x, y));
            std::copy_n(Rgba{10, 10, 250, 128}.data(), 4, p.pixel(15 - x, 15 - y));
        }
    const Picture before = p;
    bleedColour(p);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgba was = at(before, x, y);
            const Rgba now = at(p, x, y);
            EXPECT_EQ(now[3], was[3]);
            if (was[3] != 0) {
                EXPECT_EQ(now, was);
            } else {
                // Every empty pixel a mix of the two, none of it black.
                EXPECT_GT(now[0] + now[2], 200) << x << ", " << y;
                EXPECT_LT(now[1], 20) << x << ", " << y;
            }
        }
    EXPECT_GT(at(p, 4, 1)[0], 200);    // beside the red
    EXPECT_GT(at(p, 11, 14)[2], 200);  // beside the blue
    // Nothing to bleed from: left as it was.
    Picture empty = filled({1, 2, 3, 0}, 5, 3);
    bleedColour(empty);
    EXPECT_EQ(empty.rgba, filled({1, 2, 3, 0}, 5, 3).rgba);
}

}  // namespace
}  // namespace vimble
