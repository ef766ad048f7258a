/*
 * Turns a tree mesh into a handful of flat quads and one square atlas showing the tree from evenly
 * turned side directions and, if asked, from above. The atlas is first divided into cells and the
 * mesh measured about a vertical axis; then each view's camera and its quad are built from the
 * same ranges, so that the picture lands on the quad at the tree's true size. All views are
 * rendered in one call, copied into their cells, and the leftover pixels coloured last. Cells,
 * views and rendered pictures share one index, with the top view at the end.
 */
#include "export/impostor/tree_impostor.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>

#include "export/impostor/ortho_raster.h"
#include "export/mesh/parallel_jobs.h"
#include "export/pictures/bark_picture.h"
#include "export/pictures/leaf_picture.h"
#include "export/pictures/png_file.h"

namespace vimble {

namespace {

using Vec3 = std::array<double, 3>;

// Sizes the fixed arrays in Extents and measure, so a larger number of side views would write past
// them; makeImpostor asserts the limit.
constexpr int kMaxSideViews = 8;
// Indices per measuring job. It is not a multiple of three, so a triangle may be split between two
// jobs, which does no harm because corners are measured one by one.
constexpr std::size_t kChunk = std::size_t{1} << 16;

// The least extent a view is given, against the tree's size: a tree flat
// in one direction still gets a picture of its edge.
constexpr double kLeastExtent = 1e-4;

// Lowest and highest values of one measure.
struct Range {
    // Starting inside out lets the first value taken set both ends, and makes merging an empty
    // range change nothing. The middle of an empty range is not a number, so callers with a
    // possibly empty range ask empty() first.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    void take(double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    void take(const Range& r) {
        low = std::min(low, r.low);
        high = std::max(high, r.high);
    }
    bool empty() const { return low > high; }
    double middle() const { return 0.5 * (low + high); }
};

// What the views are sized by: the box, the extent along each side view's
// direction, and the leaves' heights.
struct Extents {
    std::array<Range, 3> box;
    // Signed distances from the axis given to measure, unlike the box, which is in model
    // coordinates. Entries past the number of side views stay empty.
    std::array<Range, kMaxSideViews> along;
    Range leaf_height;
};

// The horizontal direction side view k looks across.
Vec3 acrossOf(int k, int side_views) {
    // The directions share half a turn, not a whole one, since a view from the opposite side would
    // show the same outline mirrored. Four views give 0, 45, 90 and 135 degrees.
    const double t = k * std::numbers::pi / side_views;
    return {std::cos(t), std::sin(t), 0};
}

// The middle of the trunk's first ring, or none for a tree without wood.
std::optional<std::array<double, 2>> trunkBase(const TreeMesh& mesh) {
    // Also keeps the division by the number of sides below from being by zero.
    if (mesh.tubes.empty() || mesh.tubes.front().sides == 0 || mesh.tubes.front().rings == 0)
        return std::nullopt;
    const Tube& trunk = mesh.tubes.front();
    std::array<double, 2> sum{};
    for (uint32_t i = 0; i < trunk.sides; ++i) {
        const auto& p = mesh.wood.vertices[trunk.first + i].position;
        sum[0] += p[0];
        sum[1] += p[1];
    }
    return std::array<double, 2>{sum[0] / trunk.sides, sum[1] / trunk.sides};
}

Extents measure(const TreeMesh& mesh, std::array<double, 2> axis, int side_views,
                unsigned workers) {
    // Only the corners that triangles use count: a mesh may keep corners
    // that nothing draws. Chunks of every part's triangles are measured
    // apart and merged: least and most do not depend on the order they are
    // taken in.
    struct Job {
        const Mesh* part = nullptr;
        std::span<const uint32_t> indices;
        bool leaves = false;
    };
    std::vector<Job> jobs;
    for (const auto& [part, leaves] :
         {std::pair{&mesh.wood, false}, std::pair{&mesh.leaves, true}}) {
        const std::span<const uint32_t> all(part->indices);
        // An index list of 150000 becomes jobs of 65536, 65536 and 18928; an empty part adds no
        // job.
        for (std::size_t at = 0; at < all.size(); at += kChunk)
            jobs.push_back({part, all.subspan(at, std::min(kChunk, all.size() - at)), leaves});
    }
    std::array<Vec3, kMaxSideViews> across{};
    for (int k = 0; k < side_views; ++k)
        across[static_cast<std::size_t>(k)] = acrossOf(k, side_views);
    // One result per job, written by that job alone, so the threads need no lock; the merge
    // happens after they are done.
    std::vector<Extents> parts(jobs.size());
    runJobs(jobs.size(), workers, [&](std::size_t j, unsigned) {
        Extents& e = parts[j];
        for (const uint32_t i : jobs[j].indices) {
            const auto& position = jobs[j].part->vertices[i].position;
            const Vec3 p{position[0], position[1], position[2]};
            for (std::size_t c = 0; c < 3; ++c)
                e.box[c].take(p[c]);
            for (int k = 0; k < side_views; ++k) {
                const Vec3& a = across[static_cast<std::size_t>(k)];
                // The corner's offset from the axis projected on the view's direction: with the
                // axis at x = 1, a corner at x = 3 counts as 2 for view 0, whose direction is the
                // x axis.
                e.along[static_cast<std::size_t>(k)].take((p[0] - axis[0]) * a[0] +
                                                          (p[1] - axis[1]) * a[1]);
            }
            // Wood is left out, so this range stays empty for a tree without leaves, which
            // makeImpostor checks when it places the top view.
            if (jobs[j].leaves)
                e.leaf_height.take(p[2]);
        }
    });
    Extents all;
    for (const Extents& e : parts) {
        for (std::size_t c = 0; c < 3; ++c)
            all.box[c].take(e.box[c]);
        for (std::size_t k = 0; k < all.along.size(); ++k)
            all.along[k].take(e.along[k]);
        all.leaf_height.take(e.leaf_height);
    }
    return all;
}

// At least `least` wide, about its middle.
Range widened(Range r, double least) {
    if (r.high - r.low < least) {
        // The middle has to be taken before either end moves, as it is worked out from both. A
        // range of 3..3 with a least width of 0.01 becomes 2.995..3.005.
        const double m = r.middle();
        r.low = m - 0.5 * least;
        r.high = m + 0.5 * least;
    }
    return r;
}

// The view of a cell: `across` by `height` (in the view's own right and
// up) filling the cell inside its margin.
OrthoView cellView(const ImpostorCell& cell, const Vec3& origin, const Vec3& right, const Vec3& up,
                   Range across, Range height) {
    OrthoView v;
    v.origin = origin;
    v.right = right;
    v.up = up;
    v.width = cell.width;
    v.height = cell.height;
    // Model units per pixel, counted over the cell without its margins. The two scales may differ,
    // which squeezes the picture in one direction; the quad, having the true size, stretches it
    // back.
    const double per_x = (across.high - across.low) / (cell.width - 2 * cell.margin);
    const double per_y = (height.high - height.low) / (cell.height - 2 * cell.margin);
    // The view is extended by exactly the margin, so the measured range ends where addQuad's
    // texture coordinates do. For a cell 512 wide with margin 8, a range of -2.48..2.48 gives 0.01
    // per pixel and x_min = -2.56.
    v.x_min = across.low - cell.margin * per_x;
    v.x_max = across.high + cell.margin * per_x;
    v.y_min = height.low - cell.margin * per_y;
    v.y_max = height.high + cell.margin * per_y;
    return v;
}

std::array<float, 3> toFloats(const Vec3& p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// A quad from `origin` + right x across + up x height, its texture the
// inside of `cell`.
void addQuad(Mesh& quads, const ImpostorCell& cell, int atlas_size, const Vec3& origin,
             const Vec3& right, const Vec3& up, Range across, Range height, bool back_face) {
    // right x up, the same direction the view is seen from, so the front of the quad faces the
    // viewer its picture was taken for. It has unit length because the two vectors are unit and
    // perpendicular.
    const Vec3 normal{right[1] * up[2] - right[2] * up[1], right[2] * up[0] - right[0] * up[2],
                      right[0] * up[1] - right[1] * up[0]};
    const double size = atlas_size;
    const double u0 = (cell.x + cell.margin) / size;
    const double u1 = (cell.x + cell.width - cell.margin) / size;
    // Cells count rows from the top while V runs upwards, hence the flip. In an atlas of 1024, a
    // cell at y = 0 with height 512 and margin 8 gets v0 = 0.5078 and v1 = 0.9922.
    const double v0 = 1.0 - (cell.y + cell.height - cell.margin) / size;
    const double v1 = 1.0 - (cell.y + cell.margin) / size;
    const std::array<std::array<double, 4>, 4> corners{{
        {across.low, height.low, u0, v0},
        {across.high, height.low, u1, v0},
        {across.high, height.high, u1, v1},
        {across.low, height.high, u0, v1},
    }};
    // The back needs four corners of its own because its normals point the other way. It keeps the
    // same texture coordinates, so from behind the picture appears mirrored, as the tree's outline
    // does.
    for (int side = 0; side < (back_face ? 2 : 1); ++side) {
        const auto first = static_cast<uint32_t>(quads.vertices.size());
        const double facing = side == 0 ? 1.0 : -1.0;
        for (const auto& c : corners) {
            MeshVertex v;
            v.position = toFloats({origin[0] + right[0] * c[0] + up[0] * c[1],
                                   origin[1] + right[1] * c[0] + up[1] * c[1],
                                   origin[2] + right[2] * c[0] + up[2] * c[1]});
            v.normal = toFloats({facing * normal[0], facing * normal[1], facing * normal[2]});
            v.uv = {static_cast<float>(c[2]), static_cast<float>(c[3])};
            quads.vertices.push_back(v);
        }
        // The front's corners run counter-clockwise seen from the normal's side; the back swaps
        // two in each triangle so that it winds the same way seen from behind.
        if (side == 0)
            quads.indices.insert(quads.indices.end(),
                                 {first, first + 1, first + 2, first, first + 2, first + 3});
        else
            quads.indices.insert(quads.indices.end(),
                                 {first, first + 2, first + 1, first, first + 3, first + 2});
        ++quads.polygons;
    }
}

// The cells of `views` views in an atlas of `size` pixels a side.
std::vector<ImpostorCell> layCells(int views, int size) {
    // The smallest square grid that holds the views, less any rows it does not need. Five views in
    // 2048 pixels give 3 columns and 2 rows, cells of 682 x 1024 with margin 10, one place unused
    // and 2 pixel columns left over at the right.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(views))));
    const int rows = (views + columns - 1) / columns;
    const int width = size / columns;
    const int height = size / rows;
    // The margin keeps filtered reads at a quad's edge within its own cell instead of mixing in
    // the neighbour's picture.
    const int margin = std::max(2, std::min(width, height) / 64);
    std::vector<ImpostorCell> cells;
    for (int k = 0; k < views; ++k)
        cells.push_back({(k % columns) * width, (k / columns) * height, width, height, margin});
    return cells;
}

// The pixels no cell covers (beside a grid's last row, and where the sides
// do not divide evenly) get the tree's average colour, so that the
// smallest copies of the atlas are not darkened towards black.
void fillUncovered(Picture& atlas, const std::vector<ImpostorCell>& cells) {
    std::array<double, 3> sum{};
    double weight = 0;
    for (std::size_t i = 0; i < atlas.rgba.size(); i += 4) {
        // Weighting by alpha keeps the colour bled into empty pixels out of the average. A red of
        // 200 at alpha 255 and one of 40 at alpha 85 average to 160.
        const double a = atlas.rgba[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            sum[c] += a * atlas.rgba[i + c];
        weight += a;
    }
    // Nothing was drawn, so there is no colour to spread and the division below would be by zero.
    if (weight == 0)
        return;
    std::array<uint8_t, 3> average{};
    for (std::size_t c = 0; c < 3; ++c)
        average[c] = static_cast<uint8_t>(std::lround(sum[c] / weight));
    std::vector<bool> in_cell(static_cast<std::size_t>(atlas.width) * atlas.height, false);
    for (const ImpostorCell& cell : cells)
        for (int y = cell.y; y < cell.y + cell.height; ++y)
            for (int x = cell.x; x < cell.x + cell.width; ++x)
                in_cell[static_cast<std::size_t>(y) * atlas.width + x] = true;
    // Only the three colour bytes are written; the alpha of these pixels stays as it was.
    for (int y = 0; y < atlas.height; ++y)
        for (int x = 0; x < atlas.width; ++x)
            if (!in_cell[static_cast<std::size_t>(y) * atlas.width + x])
                std::copy(average.begin(), average.end(), atlas.pixel(x, y));
}

}  // namespace

Impostor makeImpostor(const TreeMesh& mesh, const ImpostorPictures& pictures,
                      const ImpostorOptions& options, unsigned workers) {
    assert(options.side_views >= 1 && options.side_views <= kMaxSideViews);
    assert(options.samples >= 1);
    Impostor impostor;
    // Without triangles there is nothing to measure: the ranges would stay empty and the views
    // would have no size. The result then has no cells or quads.
    if (mesh.wood.empty() && mesh.leaves.empty())
        return impostor;
    const int views = options.side_views + (options.top_view ? 1 : 0);
    impostor.cells = layCells(views, options.atlas_size);
    assert(impostor.cells.front().width >= 16 && impostor.cells.front().height >= 16);

    // The program's own pictures where none are given.
    std::optional<Picture> own_bark;
    // The optionals live until the function returns, because the materials given to the renderer
    // point into them.
    std::optional<Picture> own_leaf;
    // Made even for a tree without wood, since the bark is always material 0 and the renderer
    // wants a picture for every material.
    if (!pictures.bark)
        own_bark = makeBarkPictures().colour;
    if (!pictures.leaf && !mesh.leaves.empty())
        own_leaf = makeLeafPicture(mesh.leaf_outline);
    const Picture* bark = pictures.bark ? pictures.bark : &*own_bark;
    // Null only when no picture was given and the mesh has no leaves, in which case no leaf
    // material is added.
    const Picture* leaf = pictures.leaf ? pictures.leaf : (own_leaf ? &*own_leaf : nullptr);

    std::array<double, 2> axis{};
    const std::optional<std::array<double, 2>> base = trunkBase(mesh);
    Extents e =
        measure(mesh, base.value_or(std::array<double, 2>{0, 0}), options.side_views, workers);
    if (base) {
        axis = *base;
    } else {
        // Without wood the box's middle is the axis: measured again from it.
        axis = {e.box[0].middle(), e.box[1].middle()};
        // Only the extents along the views depend on the axis; the box comes out the same. Leaves
        // spanning x from 4 to 6 measure 4..6 for view 0 from the origin, but -1..1 from their
        // middle.
        e = measure(mesh, axis, options.side_views, workers);
    }
    // The small floor keeps `least` above zero even if all corners coincide, so no view ends up
    // with zero width.
    const double size = std::max({e.box[0].high - e.box[0].low, e.box[1].high - e.box[1].low,
                                  e.box[2].high - e.box[2].low, 1e-6});
    const double least = kLeastExtent * size;
    for (std::size_t c = 0; c < 3; ++c) {
        impostor.low[c] = static_cast<float>(e.box[c].low);
        impostor.high[c] = static_cast<float>(e.box[c].high);
    }
    const Range height = widened(e.box[2], least);

    std::vector<OrthoView> shots;
    const Vec3 up_z{0, 0, 1};
    // Height zero, because the side views' vertical range is in model coordinates, while their
    // horizontal one is measured from the axis.
    const Vec3 on_axis{axis[0], axis[1], 0};
    for (int k = 0; k < options.side_views; ++k) {
        const Vec3 across = acrossOf(k, options.side_views);
        const Range extent = widened(e.along[static_cast<std::size_t>(k)], least);
        const ImpostorCell& cell = impostor.cells[static_cast<std::size_t>(k)];
        shots.push_back(cellView(cell, on_axis, across, up_z, extent, height));
        addQuad(impostor.quads, cell, options.atlas_size, on_axis, across, up_z, extent, height,
                options.back_faces);
    }
    if (options.top_view) {
        // The top quad lies halfway up the leaves, where the crown is, or halfway up the box when
        // there are none.
        const double level = e.leaf_height.empty() ? e.box[2].middle() : e.leaf_height.middle();
        const Vec3 origin{axis[0], axis[1], level};
        // The box is in model coordinates and the view's ranges count from its origin, so the axis
        // is subtracted.
        const Range x = widened({e.box[0].low - axis[0], e.box[0].high - axis[0]}, least);
        const Range y = widened({e.box[1].low - axis[1], e.box[1].high - axis[1]}, least);
        const ImpostorCell& cell = impostor.cells.back();
        shots.push_back(cellView(cell, origin, {1, 0, 0}, {0, 1, 0}, x, y));
        addQuad(impostor.quads, cell, options.atlas_size, origin, {1, 0, 0}, {0, 1, 0}, x, y,
                options.back_faces);
    }

    // Meshes refer to materials by position: bark is always 0, and the leaf, when present, is 1.
    std::vector<RasterMaterial> materials{{bark, false, true}};
    std::vector<RasterMesh> meshes;
    if (!mesh.wood.empty())
        meshes.push_back({mesh.wood.vertices, mesh.wood.indices, 0});
    if (!mesh.leaves.empty()) {
        assert(leaf);
        // Leaves are cut by their alpha and not marked closed, so those facing away from the
        // viewer are still drawn.
        materials.push_back({leaf, true, false});
        meshes.push_back({mesh.leaves.vertices, mesh.leaves.indices, 1});
    }
    RasterOptions raster;
    raster.samples = options.samples;
    const std::vector<Picture> taken = renderOrthoViews(meshes, materials, shots, raster, workers);

    impostor.atlas = Picture(options.atlas_size, options.atlas_size);
    for (std::size_t k = 0; k < taken.size(); ++k) {
        const ImpostorCell& cell = impostor.cells[k];
        // Whole rows are copied, margins included, as each picture was rendered at its cell's full
        // size.
        for (int y = 0; y < cell.height; ++y)
            std::copy_n(taken[k].pixel(0, y), static_cast<std::size_t>(cell.width) * 4,
                        impostor.atlas.pixel(cell.x, cell.y + y));
    }
    // Has to follow the copying, since the average is taken from the finished cells.
    fillUncovered(impostor.atlas, impostor.cells);
    return impostor;
}

Impostor makeModelImpostor(const TreeMesh& mesh, const ModelPictures& pictures,
                           const ImpostorOptions& options, unsigned workers) {
    // The bark is decoded whatever the mesh holds, while an empty leaf picture is passed on as
    // null, for which makeImpostor draws its own.
    const Picture bark = decodePng(pictures.bark, "the bark picture");
    std::optional<Picture> leaf;
    if (!pictures.leaf.empty())
        leaf = decodePng(pictures.leaf, "the leaf picture");
    return makeImpostor(mesh, ImpostorPictures{&bark, leaf ? &*leaf : nullptr}, options, workers);
}

}  // namespace vimble
