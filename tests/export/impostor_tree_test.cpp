// The impostor of a grown tree: quads that span the tree's box, an atlas
// whose views cover what the tree covers seen square-on to each quad, the
// layout of the cells, and the same bytes on any number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "export/impostor/tree_impostor.h"
#include "export/mesh/tree_mesh.h"
#include "export/pictures/model_pictures.h"
#include "export/plant_options.h"
#include "grow/growth.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"

namespace vimble {
namespace {

using Vec3 = std::array<double, 3>;

// Widens each float to double, which loses nothing, so the sums the tests do add next to no
// rounding of their own to the mesh's.
Vec3 toVec(const std::array<float, 3>& p) {
    return {p[0], p[1], p[2]};
}
Vec3 minus(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Divides by the length unchecked, so a must not be the zero vector. The tests pass it the edges
// of quads and their cross products.
Vec3 unit(const Vec3& a) {
    const double l = std::sqrt(dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}

// A small tree with leaves on two levels, "4P asymetric" leaves whose
// picture's alpha is their outline.
struct SmallTree {
    // Kept beside the mesh because the test of the model pictures works out the leaf shape from
    // levels and shapes after the tree is grown.
    LevelList levels;
    LeafShapes shapes{};
    TreeMesh mesh;

    SmallTree() {
        for (int i = 0; i < 3; ++i)
            levels.AddLevel(GeneratorSettings{}.Deviation);
        levels[0].ChildMin = levels[0].ChildMax = 4;
        levels[1].ChildMin = levels[1].ChildMax = 3;
        levels[1].LeafNumber = 3;
        levels[2].LeafNumber = 6;
        levels[0].LeafType = 7;
        InitLeafShapes(shapes);
        // Both seeds are fixed, so each run grows the same tree; the limits further down, a tenth
        // of a view covered and 0.95 in common, are met by this one tree. The segments are needed
        // only until the mesh is built from them.
        Random rnd(11);
        SegmentList segments;
        GrowTree(levels, segments, rnd);
        mesh = buildTreeMesh(segments, levels, shapes, Random(5));
    }
};

// Grown once, on the first call, and shared by the tests from then on. It is handed out const, so
// no test can change the tree another one sees.
const SmallTree& smallTree() {
    static const SmallTree tree;
    return tree;
}

// Plain pictures for the tests that look at the layout, not the colours:
// quicker than painting the program's own each time.
ImpostorPictures plainPictures() {
    // Static because ImpostorPictures is given the address: a local picture would be gone by the
    // time the caller used it. The same holds for the leaf.
    static const Picture bark = [] {
        Picture p(2, 2);
        for (std::size_t i = 0; i < p.rgba.size(); i += 4)
            p.rgba[i] = p.rgba[i + 3] = 200;
        return p;
    }();
    static const Picture leaf = [] {
        Picture p(2, 2);
        for (std::size_t i = 0; i < p.rgba.size(); i += 4)
            p.rgba[i + 1] = p.rgba[i + 3] = 200;
        return p;
    }();
    return {&bark, &leaf};
}

// Every corner a triangle uses, wood and leaves.
template <typename F>
void eachDrawnCorner(const TreeMesh& mesh, F&& f) {
    // Goes by the indices and not the vertex list, so a vertex no triangle uses cannot widen the
    // box. A corner shared by several triangles is visited several times, which does no harm to a
    // least or a most.
    for (const Mesh* m : {&mesh.wood, &mesh.leaves})
        for (uint32_t i : m->indices)
            f(toVec(m->vertices[i].position));
}

// One quad read back from the impostor's vertex list. Corner 0 is the origin the tests measure
// from: corner 1 gives the direction across, corner 3 the direction up.
struct Quad {
    std::array<Vec3, 4> corner;  // bottom left, bottom right, top right, top left
    std::array<std::array<float, 2>, 4> uv;
    Vec3 normal;
};

// A view takes four vertices, or eight when it has a back face, with the front's four first. Quad
// 2 thus starts at vertex 8, or at 16 with back faces, so back_faces must match the option the
// impostor was made with.
Quad quadOf(const Impostor& impostor, std::size_t q, bool back_faces = false) {
    Quad quad;
    const std::size_t first = q * 4 * (back_faces ? 2 : 1);
    for (std::size_t k = 0; k < 4; ++k) {
        quad.corner[k] = toVec(impostor.quads.vertices[first + k].position);
        quad.uv[k] = impostor.quads.vertices[first + k].uv;
    }
    quad.normal = toVec(impostor.quads.vertices[first].normal);
    return quad;
}

TEST(TreeImpostor, QuadsSpanTheTreeAndFaceTheirViews) {
    const TreeMesh& mesh = smallTree().mesh;
    const Impostor impostor = makeImpostor(mesh);
    // Three side views and the top by default, each with four corners and six indices: 16 and 24.
    // These are asserts because the code below indexes by them.
    ASSERT_EQ(impostor.quads.vertices.size(), 16u);
    ASSERT_EQ(impostor.quads.indices.size(), 24u);
    ASSERT_EQ(impostor.cells.size(), 4u);

    Vec3 low{1e300, 1e300, 1e300};
    Vec3 high{-1e300, -1e300, -1e300};
    eachDrawnCorner(mesh, [&](const Vec3& p) {
        for (std::size_t c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], p[c]);
            high[c] = std::max(high[c], p[c]);
        }
    });
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(impostor.low[c], static_cast<float>(low[c]));
        EXPECT_FLOAT_EQ(impostor.high[c], static_cast<float>(high[c]));
    }
    const double size = high[2] - low[2];
    // The tolerance grows with the tree's height, since the corners are stored as floats, whose
    // rounding grows with their size.
    const double close = 1e-5 * size;

    // Quad 0 stands in the X-Z plane facing -Y; each side quad runs from the
    // tree's least to its most along its own direction and from its foot
    // to its top, every corner of the tree between.
    const Quad first = quadOf(impostor, 0);
    EXPECT_NEAR(first.normal[1], -1, 1e-6);
    EXPECT_NEAR(first.corner[0][0], low[0], close);
    EXPECT_NEAR(first.corner[1][0], high[0], close);
    for (std::size_t q = 0; q < 3; ++q) {
        const Quad quad = quadOf(impostor, q);
        const Vec3 across = minus(quad.corner[1], quad.corner[0]);
        const Vec3 up = minus(quad.corner[3], quad.corner[0]);
        // Ties the order of the corners to the normal: for quad 0, across is +x and up is +z, and
        // their cross product is -y, towards its viewer. Corners listed the other way round would
        // give the opposite sign.
        const Vec3 facing = unit(cross(across, up));
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(facing[c], quad.normal[c], 1e-5) << "quad " << q;
        EXPECT_NEAR(quad.corner[0][2], low[2], close) << "quad " << q;
        EXPECT_NEAR(quad.corner[3][2], high[2], close) << "quad " << q;
        EXPECT_NEAR(up[0], 0, close);
        EXPECT_NEAR(up[1], 0, close);
        // 0, 60 and 120 degrees about the vertical.
        const double angle = std::atan2(across[1], across[0]) * 180 / 3.14159265358979;
        EXPECT_NEAR(angle, 60.0 * q, 1e-3) << "quad " << q;
        const double length = std::sqrt(dot(across, across));
        const Vec3 along = unit(across);
        double least = 1e300;
        double most = -1e300;
        eachDrawnCorner(mesh, [&](const Vec3& p) {
            // The distance from the quad's left edge, whatever the depth. A least of 0 and a most
            // of the quad's length mean that the quad is neither too narrow nor wider than the
            // tree needs.
            const double t = dot(minus(p, quad.corner[0]), along);
            least = std::min(least, t);
            most = std::max(most, t);
        });
        EXPECT_NEAR(least, 0, close) << "quad " << q;
        EXPECT_NEAR(most, length, close) << "quad " << q;
    }
    // The top quad lies flat over the whole box, facing up.
    const Quad top = quadOf(impostor, 3);
    EXPECT_NEAR(top.normal[2], 1, 1e-6);
    EXPECT_NEAR(top.corner[0][0], low[0], close);
    EXPECT_NEAR(top.corner[0][1], low[1], close);
    EXPECT_NEAR(top.corner[2][0], high[0], close);
    EXPECT_NEAR(top.corner[2][1], high[1], close);
    // The height is held only to lie strictly between foot and top, not to a given value.
    EXPECT_GT(top.corner[0][2], low[2]);
    EXPECT_LT(top.corner[0][2], high[2]);
}

// Where the tree covers the centre of each pixel of a cell's inside, seen
// along the quad's normal: worked out here from the triangles themselves.
std::vector<bool> coverageOf(const TreeMesh& mesh, const Quad& quad, const ImpostorCell& cell) {
    // The margin comes off both sides of the cell. The result is row by row from the top, width
    // entries a row, as the caller indexes it.
    const int width = cell.width - 2 * cell.margin;
    const int height = cell.height - 2 * cell.margin;
    const Vec3 across = minus(quad.corner[1], quad.corner[0]);
    const Vec3 up = minus(quad.corner[3], quad.corner[0]);
    const Vec3 along = unit(across);
    const Vec3 upward = unit(up);
    // Model units a pixel, worked out for each axis alone, because the quad is stretched to fill
    // the inside of its cell and the two scales can differ.
    const double per_x = std::sqrt(dot(across, across)) / width;
    const double per_y = std::sqrt(dot(up, up)) / height;
    // A pixel is covered if any triangle covers it, so depth does not matter. The alpha of the
    // pictures plays no part: leaves count by their triangles alone.
    std::vector<bool> covered(static_cast<std::size_t>(width) * height, false);
    for (const Mesh* m : {&mesh.wood, &mesh.leaves})
        for (std::size_t t = 0; t + 2 < m->indices.size(); t += 3) {
            // The corners in pixels of the cell's inside, y down.
            std::array<std::array<double, 2>, 3> c{};
            for (std::size_t k = 0; k < 3; ++k) {
                const Vec3 d =
                    minus(toVec(m->vertices[m->indices[t + k]].position), quad.corner[0]);
                // The foot of the quad lands on y = height and its top on y = 0, since rows count
                // downwards. The part of d along the normal drops out, which is what makes the
                // view square-on.
                c[k] = {dot(d, along) / per_x, height - dot(d, upward) / per_y};
            }
            const double area = (c[1][0] - c[0][0]) * (c[2][1] - c[0][1]) -
                                (c[1][1] - c[0][1]) * (c[2][0] - c[0][0]);
            // A triangle seen edge-on must be skipped: with an area of 0 the product e * area
            // below would be 0 for every edge, and all pixels of its bounding box would count as
            // inside.
            if (area == 0)
                continue;
            // The box is clamped to the picture, so a triangle wholly outside gives an empty loop.
            // It may be a pixel too wide, as from 2.3 to 4.1 gives 2 to 5; the edge test decides.
            const auto lo_x =
                std::max(0, static_cast<int>(std::floor(std::min({c[0][0], c[1][0], c[2][0]}))));
            const auto hi_x = std::min(
                width - 1, static_cast<int>(std::ceil(std::max({c[0][0], c[1][0], c[2][0]}))));
            const auto lo_y =
                std::max(0, static_cast<int>(std::floor(std::min({c[0][1], c[1][1], c[2][1]}))));
            const auto hi_y = std::min(
                height - 1, static_cast<int>(std::ceil(std::max({c[0][1], c[1][1], c[2][1]}))));
            for (int y = lo_y; y <= hi_y; ++y)
                for (int x = lo_x; x <= hi_x; ++x) {
                    const double px = x + 0.5;
                    const double py = y + 0.5;
                    bool inside = true;
                    for (std::size_t k = 0; k < 3; ++k) {
                        const auto& a = c[k];
                        const auto& b = c[(k + 1) % 3];
                        const double e = (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
                        // Multiplying by the area makes the test the same for both windings. A
                        // centre exactly on an edge counts as inside, and being claimed by two
                        // neighbours only sets it to true twice.
                        inside = inside && e * area >= 0;
                    }
                    if (inside)
                        covered[static_cast<std::size_t>(y) * width + x] = true;
                }
        }
    return covered;
}

TEST(TreeImpostor, AtlasCoversWhatTheTreeCoversAndNothingElse) {
    const TreeMesh& mesh = smallTree().mesh;
    ImpostorOptions options;
    options.atlas_size = 256;
    const Impostor impostor = makeImpostor(mesh, ImpostorPictures{}, options);
    // The lookups below use 256 as the width of a row, so the atlas must really have it.
    ASSERT_EQ(impostor.atlas.width, 256);
    std::vector<bool> inside_a_view(256 * 256, false);
    for (std::size_t q = 0; q < impostor.cells.size(); ++q) {
        const ImpostorCell& cell = impostor.cells[q];
        const Quad quad = quadOf(impostor, q);
        // The quad's texture is the inside of its cell.
        EXPECT_FLOAT_EQ(quad.uv[0][0], (cell.x + cell.margin) / 256.0f);
        // V runs up while rows run down, hence the 1 minus. For a cell at y = 0, 128 high, the
        // bottom left corner gets 0.5 + margin / 256.
        EXPECT_FLOAT_EQ(quad.uv[0][1], 1 - (cell.y + cell.height - cell.margin) / 256.0f);
        EXPECT_FLOAT_EQ(quad.uv[2][0], (cell.x + cell.width - cell.margin) / 256.0f);
        EXPECT_FLOAT_EQ(quad.uv[2][1], 1 - (cell.y + cell.margin) / 256.0f);

        const std::vector<bool> expected = coverageOf(mesh, quad, cell);
        const int width = cell.width - 2 * cell.margin;
        const int height = cell.height - 2 * cell.margin;
        int both = 0;
        int either = 0;
        int tree = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int ax = cell.x + cell.margin + x;
                const int ay = cell.y + cell.margin + y;
                inside_a_view[static_cast<std::size_t>(ay) * 256 + ax] = true;
                // About half of the pixel or more, the nearest match for coverageOf, which asks
                // only about the pixel's centre.
                const bool drawn = impostor.atlas.pixel(ax, ay)[3] >= 128;
                const bool is = expected[static_cast<std::size_t>(y) * width + x];
                both += drawn && is;
                either += drawn || is;
                tree += is;
            }
        // Keeps a blank view from passing, and makes sure that either is not zero in the division
        // below.
        EXPECT_GT(tree, width * height / 10) << "view " << q;
        // Thin twigs and the edges of leaves fall either way; the rest is
        // the same.
        EXPECT_GT(static_cast<double>(both) / either, 0.95) << "view " << q;
    }
    // Outside the views' insides, the margins and beyond: no alpha at all.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (!inside_a_view[static_cast<std::size_t>(y) * 256 + x]) {
                // Only alpha is held to zero; the colour under it may be anything.
                ASSERT_EQ(impostor.atlas.pixel(x, y)[3], 0) << x << ", " << y;
            }
}

TEST(TreeImpostor, CellsFollowTheViewsAskedFor) {
    struct Case {
        int side_views;
        bool top_view;
        int columns;
        int rows;
    };
    // In these cases the columns are the least number whose square holds all views, and the rows
    // as many as are then needed: five views take 3 by 2, three take 2 by 2 with the last cell
    // left empty.
    const std::vector<Case> cases = {
        {3, true, 2, 2}, {2, false, 2, 1}, {1, false, 1, 1}, {4, true, 3, 2}, {3, false, 2, 2}};
    for (const Case& c : cases) {
        ImpostorOptions options;
        options.atlas_size = 128;
        options.side_views = c.side_views;
        options.top_view = c.top_view;
        // No pixel is looked at here, so one sample does for the ten atlases this test renders.
        options.samples = 1;
        for (const bool back : {false, true}) {
            options.back_faces = back;
            const Impostor impostor = makeImpostor(smallTree().mesh, plainPictures(), options);
            const std::size_t views = static_cast<std::size_t>(c.side_views + (c.top_view ? 1 : 0));
            const std::size_t sides = back ? 2 : 1;
            ASSERT_EQ(impostor.cells.size(), views);
            ASSERT_EQ(impostor.quads.vertices.size(), views * 4 * sides);
            ASSERT_EQ(impostor.quads.indices.size(), views * 6 * sides);
            for (std::size_t k = 0; k < views; ++k) {
                const ImpostorCell& cell = impostor.cells[k];
                // Whole-number division: three columns of 128 are 42 wide each and leave two
                // pixels over at the right.
                EXPECT_EQ(cell.width, 128 / c.columns);
                EXPECT_EQ(cell.height, 128 / c.rows);
                // Cells fill row by row in the order of the views. View 4 of five, in three
                // columns, sits in column 1 of row 1, at x = 42, y = 64.
                EXPECT_EQ(cell.x, static_cast<int>(k % c.columns) * cell.width);
                EXPECT_EQ(cell.y, static_cast<int>(k / c.columns) * cell.height);
                if (!back) {
                    continue;
                }
                // The back face: the same corners, the normal reversed, the
                // triangles wound the other way.
                const auto& v = impostor.quads.vertices;
                const auto& idx = impostor.quads.indices;
                for (std::size_t j = 0; j < 4; ++j) {
                    // With back faces view k owns vertices 8k to 8k + 7, the front's four and then
                    // the back's in the same order.
                    EXPECT_EQ(v[k * 8 + 4 + j].position, v[k * 8 + j].position);
                    for (std::size_t a = 0; a < 3; ++a)
                        EXPECT_EQ(v[k * 8 + 4 + j].normal[a], -v[k * 8 + j].normal[a]);
                }
                // Compares offsets from each triangle's first index, as the back's indices start
                // at other vertices. A front of 0, 1, 2 wants a back of 4, 6, 5: 6 - 4 equals 2 -
                // 0. Only the first triangle of each face is looked at.
                EXPECT_EQ(idx[k * 12 + 6 + 1] - idx[k * 12 + 6], idx[k * 12 + 2] - idx[k * 12]);
            }
        }
    }
}

TEST(TreeImpostor, SameBytesForAnyNumberOfThreads) {
    ImpostorOptions options;
    options.atlas_size = 256;
    // The single worker's atlas is the yardstick. Every byte is compared, so colours under zero
    // alpha must agree as well.
    const Impostor one = makeImpostor(smallTree().mesh, ImpostorPictures{}, options, 1);
    for (const unsigned workers : {3u, 8u}) {
        const Impostor many = makeImpostor(smallTree().mesh, ImpostorPictures{}, options, workers);
        EXPECT_EQ(many.atlas.rgba, one.atlas.rgba) << workers;
    }
}

TEST(TreeImpostor, ModelPicturesGiveTheProgramsOwnPictures) {
    const SmallTree& tree = smallTree();
    ImpostorOptions options;
    options.atlas_size = 128;
    // The second call below gets nothing of the tree but its mesh, so equal bytes tie the default
    // ImpostorPictures to the pictures made from this tree's leaf shape and default plant options.
    const ModelPictures pictures =
        makeModelPictures(treeLeafShape(tree.levels, tree.shapes), PlantOptions{});
    EXPECT_EQ(makeModelImpostor(tree.mesh, pictures, options).atlas.rgba,
              makeImpostor(tree.mesh, ImpostorPictures{}, options).atlas.rgba);
}

TEST(TreeImpostor, NothingToPictureGivesNothing) {
    // An empty mesh has no corner to take a box from. The result must then be empty throughout,
    // with an atlas of zero width, and not quads built on a box that was never measured.
    const Impostor impostor = makeImpostor(TreeMesh{});
    EXPECT_TRUE(impostor.quads.vertices.empty());
    EXPECT_TRUE(impostor.cells.empty());
    EXPECT_EQ(impostor.atlas.width, 0);
}

}  // namespace
}  // namespace vimble
