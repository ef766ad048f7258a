#include "export/impostor/ortho_raster.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <memory>

#include "export/impostor/colour_bleed.h"
#include "export/impostor/texture_sampler.h"
#include "export/mesh/parallel_jobs.h"

namespace vimble {

namespace {

using Vec3 = std::array<double, 3>;

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 unit(const Vec3& a) {
    const double length = std::sqrt(dot(a, a));
    return length > 0 ? Vec3{a[0] / length, a[1] / length, a[2] / length} : Vec3{0, 0, 1};
}

// Positions on the sample grid in fixed point, with this many bits below
// the sample: edge tests on whole numbers are exact, so a sample on the
// edge two triangles share is drawn by exactly one of them, whichever
// thread draws it.
constexpr int kSubBits = 8;
constexpr int64_t kOne = int64_t{1} << kSubBits;
constexpr int64_t kHalf = kOne / 2;
// Corners beyond this are pulled in to it: far outside any picture, and
// small enough that the edge products cannot overflow.
constexpr double kFarthest = static_cast<double>(int64_t{1} << 28);

// About this many sample rows (whole pixel rows of them) make a band of
// work: few enough that a band's samples stay in a core's own cache.
constexpr int kBandSampleRows = 16;
// Corners and triangles prepared per job.
constexpr std::size_t kChunk = std::size_t{1} << 16;

// A corner on the sample grid: fixed point, from the left and from the top,
// and its depth away from the viewer.
struct ScreenCorner {
    int32_t x = 0;
    int32_t y = 0;
    float depth = 0;
};

// A triangle as a band draws it: its corners in the order that makes its
// area positive, and its number across all meshes, with kSwapped set when
// its second and third corners were exchanged for that. Bands read these
// one after the other, so drawing does not wait on the meshes' memory.
struct BinnedTriangle {
    std::array<ScreenCorner, 3> corner;
    uint32_t triangle = 0;
};
constexpr uint32_t kSwapped = uint32_t{1} << 31;
constexpr uint32_t kNoTriangle = kSwapped - 1;

// Rounded to the nearest, halves away from 0, as llround does, without
// its call.
int32_t roundToInt(double v) {
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

int64_t floorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The same for the edge steps, without the slow whole-number division that
// every triangle would otherwise pay several times: estimated in floating
// point, then put right. `b` > 0.
int64_t quickFloorDiv(int64_t a, int64_t b) {
    // Truncated, not floored: the whole-number steps below put it right
    // either way, and the floor would be a library call.
    auto q = static_cast<int64_t>(static_cast<double>(a) / static_cast<double>(b));
    while (q * b > a)
        --q;
    while ((q + 1) * b <= a)
        ++q;
    return q;
}

// The first sample whose centre is at or after fixed position `a`, and the
// last at or before it.
int64_t firstSampleFrom(int64_t a) {
    return -floorDiv(-(a - kHalf), kOne);
}
int64_t lastSampleTo(int64_t a) {
    return floorDiv(a - kHalf, kOne);
}

// Samples a side of the tiles whose farthest depth lets a band skip the
// triangles that are behind everything already drawn there.
constexpr int kTileWidth = 8;
constexpr int kTileHeight = 8;
// Depth classes the triangles of a band are sorted into, near to far.
constexpr std::size_t kDepthClasses = 1024;

// What a band's samples meet: the nearest surface's depth, its triangle
// (numbered across all meshes) and the weights of that triangle's second
// and third corners there; and for each tile, how many of its samples meet
// nothing yet and, once none, the farthest depth in it.
struct SampleBuffer {
    int64_t width = 0;
    int64_t tiles_across = 0;
    std::vector<float> depth;
    std::vector<uint32_t> triangle;
    std::vector<std::array<float, 2>> weights;
    std::vector<float> tile_far;
    std::vector<uint16_t> tile_empty;
    // Scratch of the sort.
    std::vector<BinnedTriangle> gathered;
    std::vector<uint16_t> class_of;
    std::vector<uint32_t> classes;
    std::vector<uint32_t> order;

    void clear(int64_t sample_width, int64_t rows) {
        width = sample_width;
        const auto n = static_cast<std::size_t>(sample_width * rows);
        depth.assign(n, std::numeric_limits<float>::infinity());
        triangle.assign(n, kNoTriangle);
        weights.resize(n);
        tiles_across = (sample_width + kTileWidth - 1) / kTileWidth;
        const int64_t tiles_down = (rows + kTileHeight - 1) / kTileHeight;
        tile_far.assign(static_cast<std::size_t>(tiles_across * tiles_down),
                        std::numeric_limits<float>::infinity());
        tile_empty.resize(tile_far.size());
        for (int64_t ty = 0; ty < tiles_down; ++ty)
            for (int64_t tx = 0; tx < tiles_across; ++tx)
                tile_empty[static_cast<std::size_t>(ty * tiles_across + tx)] =
                    static_cast<uint16_t>(
                        std::min<int64_t>(kTileWidth, sample_width - tx * kTileWidth) *
                        std::min<int64_t>(kTileHeight, rows - ty * kTileHeight));
    }

    // A sample of the band's row `row`, column `column` met its first
    // surface: when its tile is full, its farthest depth counts. Later
    // surfaces only bring samples nearer, so that depth stays a safe bound.
    void filled(int64_t row, int64_t column) {
        const auto tile =
            static_cast<std::size_t>((row / kTileHeight) * tiles_across + column / kTileWidth);
        if (--tile_empty[tile] != 0)
            return;
        const int64_t x0 = (column / kTileWidth) * kTileWidth;
        const int64_t y0 = (row / kTileHeight) * kTileHeight;
        const int64_t rows = static_cast<int64_t>(depth.size()) / width;
        float far = 0;
        for (int64_t y = y0; y < std::min(rows, y0 + kTileHeight); ++y)
            for (int64_t x = x0; x < std::min(width, x0 + kTileWidth); ++x)
                far = std::max(far, depth[static_cast<std::size_t>(y * width + x)]);
        tile_far[tile] = far;
    }
};

// The triangles of one chunk that cover samples, once each, and which of
// them reach each band, in their order: triangles[entries[k]] for k in
// offsets[b] .. offsets[b + 1] for band b. A triangle reaches two or three
// bands on average, and its number is a tenth of its size.
struct Bins {
    std::vector<BinnedTriangle> triangles;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> entries;
};

struct ViewFrame {
    OrthoView view;
    Vec3 toward;
    Vec3 light;
    double scale_x = 0;  // fixed-point units per model unit
    double scale_y = 0;
    int sample_width = 0;
    int sample_height = 0;
    int band_pixels = 0;  // pixel rows per band
    int bands = 0;
    std::vector<Bins> bins;  // one per triangle chunk
};

class OrthoRenderer {
  public:
    OrthoRenderer(std::span<const RasterMesh> meshes, std::span<const RasterMaterial> materials,
                  const RasterOptions& options, unsigned workers)
        : meshes_(meshes), options_(options), workers_(workers) {
        assert(options.samples >= 1);
        assert(std::all_of(materials.begin(), materials.end(), [](const RasterMaterial& m) {
            return m.picture && m.picture->width > 0 && m.picture->height > 0;
        }));
        samplers_.resize(materials.size());
        runJobs(materials.size(), workers_, [&](std::size_t i, unsigned) {
            samplers_[i] = std::make_unique<TextureSampler>(*materials[i].picture);
        });
        for (const RasterMaterial& m : materials) {
            alpha_cut_.push_back(m.alpha_cut);
            closed_.push_back(m.closed);
        }
        triangle_start_.push_back(0);
        for (const RasterMesh& m : meshes) {
            assert(m.indices.size() % 3 == 0);
            assert(m.material < materials.size());
            triangle_start_.push_back(triangle_start_.back() + m.indices.size() / 3);
        }
        assert(triangle_start_.back() < kNoTriangle);
    }

    // The views one after the other, each on all the threads: the bins of
    // one view at a time are what the memory holds.
    std::vector<Picture> render(std::span<const OrthoView> views) {
        std::vector<Picture> pictures;
        std::vector<SampleBuffer> scratch(
            jobThreads(workers_, std::numeric_limits<std::size_t>::max()));
        for (const OrthoView& v : views) {
            ViewFrame f = frameOf(v);
            f.bins.resize(chunks(triangle_start_.back()));
            runJobs(f.bins.size(), workers_, [&](std::size_t chunk, unsigned) { bin(f, chunk); });
            Picture& picture = pictures.emplace_back(v.width, v.height);
            runJobs(static_cast<std::size_t>(f.bands), workers_,
                    [&](std::size_t band, unsigned worker) {
                        SampleBuffer& buffer = scratch[worker];
                        rasterBand(f, static_cast<int>(band), buffer);
                        resolveBand(f, static_cast<int>(band), buffer, picture);
                    });
        }
        runJobs(pictures.size(), workers_,
                [&](std::size_t v, unsigned) { bleedColour(pictures[v]); });
        return pictures;
    }

  private:
    static std::size_t chunks(std::size_t n) { return (n + kChunk - 1) / kChunk; }

    ViewFrame frameOf(const OrthoView& v) const {
        assert(v.width > 0 && v.height > 0);
        assert(v.x_max > v.x_min && v.y_max > v.y_min);
        const int s = options_.samples;
        ViewFrame f;
        f.view = v;
        f.toward = v.toward();
        const Vec3& l = options_.light;
        f.light = unit({l[0] * v.right[0] + l[1] * v.up[0] + l[2] * f.toward[0],
                        l[0] * v.right[1] + l[1] * v.up[1] + l[2] * f.toward[1],
                        l[0] * v.right[2] + l[1] * v.up[2] + l[2] * f.toward[2]});
        f.sample_width = v.width * s;
        f.sample_height = v.height * s;
        f.scale_x = f.sample_width / (v.x_max - v.x_min) * static_cast<double>(kOne);
        f.scale_y = f.sample_height / (v.y_max - v.y_min) * static_cast<double>(kOne);
        f.band_pixels = std::max(1, kBandSampleRows / s);
        f.bands = (v.height + f.band_pixels - 1) / f.band_pixels;
        return f;
    }

    // The mesh that global triangle `t` is in.
    std::size_t meshOf(std::size_t t) const {
        std::size_t m = 0;
        while (triangle_start_[m + 1] <= t)
            ++m;
        return m;
    }

    // The corners of global triangle `t` in its mesh, in its own order.
    std::array<const MeshVertex*, 3> cornersOf(std::size_t t, std::size_t& mesh) const {
        mesh = meshOf(t);
        const RasterMesh& m = meshes_[mesh];
        const std::size_t first = (t - triangle_start_[mesh]) * 3;
        return {&m.vertices[m.indices[first]], &m.vertices[m.indices[first + 1]],
                &m.vertices[m.indices[first + 2]]};
    }

    // A corner on the view's sample grid. Every triangle that shares it
    // works it out alike, from the same numbers.
    static ScreenCorner project(const ViewFrame& f, const MeshVertex& corner) {
        const OrthoView& v = f.view;
        const auto& p = corner.position;
        const Vec3 d{p[0] - v.origin[0], p[1] - v.origin[1], p[2] - v.origin[2]};
        const double x = std::clamp((dot(d, v.right) - v.x_min) * f.scale_x, -kFarthest, kFarthest);
        const double y = std::clamp((v.y_max - dot(d, v.up)) * f.scale_y, -kFarthest, kFarthest);
        return {roundToInt(x), roundToInt(y), static_cast<float>(-dot(d, f.toward))};
    }

    static bool facesAway(const ViewFrame& f, const MeshVertex& corner) {
        const auto& n = corner.normal;
        return dot({n[0], n[1], n[2]}, f.toward) < 0;
    }

    void bin(ViewFrame& f, std::size_t chunk) const {
        Bins& out = f.bins[chunk];
        const std::size_t begin = chunk * kChunk;
        const std::size_t end = std::min(triangle_start_.back(), begin + kChunk);
        // The triangles that cover samples, and the bands each reaches,
        // counted; then laid out band by band.
        std::vector<BinnedTriangle>& kept = out.triangles;
        std::vector<std::array<int32_t, 2>> reach;
        kept.reserve(end - begin);
        reach.reserve(end - begin);
        std::vector<uint32_t> counts(static_cast<std::size_t>(f.bands) + 1, 0);
        const int64_t band_rows = static_cast<int64_t>(f.band_pixels) * options_.samples;
        for (std::size_t t = begin; t < end; ++t) {
            std::size_t mesh = 0;
            const auto c = cornersOf(t, mesh);
            // The far side of a closed surface is behind its near side.
            if (closed_[meshes_[mesh].material] && facesAway(f, *c[0]) && facesAway(f, *c[1]) &&
                facesAway(f, *c[2]))
                continue;
            BinnedTriangle b{{project(f, *c[0]), project(f, *c[1]), project(f, *c[2])},
                             static_cast<uint32_t>(t)};
            auto& p = b.corner;
            const int64_t area = (int64_t{p[1].x} - p[0].x) * (int64_t{p[2].y} - p[0].y) -
                                 (int64_t{p[1].y} - p[0].y) * (int64_t{p[2].x} - p[0].x);
            if (area == 0)
                continue;
            if (area < 0) {
                std::swap(p[1], p[2]);
                b.triangle |= kSwapped;
            }
            const int64_t i0 =
                std::max<int64_t>(0, firstSampleFrom(std::min({p[0].x, p[1].x, p[2].x})));
            const int64_t i1 = std::min<int64_t>(f.sample_width - 1,
                                                 lastSampleTo(std::max({p[0].x, p[1].x, p[2].x})));
            const int64_t j0 =
                std::max<int64_t>(0, firstSampleFrom(std::min({p[0].y, p[1].y, p[2].y})));
            const int64_t j1 = std::min<int64_t>(f.sample_height - 1,
                                                 lastSampleTo(std::max({p[0].y, p[1].y, p[2].y})));
            if (i0 > i1 || j0 > j1)
                continue;
            const auto first = static_cast<int32_t>(j0 / band_rows);
            const auto last = static_cast<int32_t>(j1 / band_rows);
            kept.push_back(b);
            reach.push_back({first, last});
            for (int32_t band = first; band <= last; ++band)
                ++counts[static_cast<std::size_t>(band) + 1];
        }
        kept.shrink_to_fit();
        for (std::size_t band = 1; band < counts.size(); ++band)
            counts[band] += counts[band - 1];
        out.offsets = counts;
        out.entries.resize(counts.back());
        for (std::size_t k = 0; k < kept.size(); ++k)
            for (int32_t band = reach[k][0]; band <= reach[k][1]; ++band)
                out.entries[counts[static_cast<std::size_t>(band)]++] = static_cast<uint32_t>(k);
    }

    // The band's triangles nearest first, so that those behind what is
    // already drawn can be skipped whole, tile by tile. Their order is that
    // of their depth class and then of the meshes, whatever the threads.
    void rasterBand(const ViewFrame& f, int band, SampleBuffer& buffer) const {
        const int64_t band_rows = static_cast<int64_t>(f.band_pixels) * options_.samples;
        const int64_t row_first = band * band_rows;
        const int64_t row_end = std::min<int64_t>(f.sample_height, row_first + band_rows);
        buffer.clear(f.sample_width, row_end - row_first);
        const auto b = static_cast<std::size_t>(band);
        // The band's triangles are gathered from the chunks once, then put
        // in order by their depth classes through their numbers: the
        // chunks' memory is read one time only, the band's own stays close.
        buffer.gathered.clear();
        float near = std::numeric_limits<float>::infinity();
        float far = -near;
        for (const Bins& bins : f.bins)
            for (uint32_t k = bins.offsets[b]; k < bins.offsets[b + 1]; ++k) {
                const BinnedTriangle& t = bins.triangles[bins.entries[k]];
                buffer.gathered.push_back(t);
                const float z = nearest(t);
                near = std::min(near, z);
                far = std::max(far, z);
            }
        const double per_class =
            far > near ? static_cast<double>(kDepthClasses - 1) / (far - near) : 0.0;
        const std::size_t count = buffer.gathered.size();
        buffer.class_of.resize(count);
        buffer.classes.assign(kDepthClasses + 1, 0);
        for (std::size_t k = 0; k < count; ++k) {
            const auto c = static_cast<uint16_t>((nearest(buffer.gathered[k]) - near) * per_class);
            buffer.class_of[k] = c;
            ++buffer.classes[c + 1u];
        }
        for (std::size_t c = 1; c <= kDepthClasses; ++c)
            buffer.classes[c] += buffer.classes[c - 1];
        buffer.order.resize(count);
        for (std::size_t k = 0; k < count; ++k)
            buffer.order[buffer.classes[buffer.class_of[k]]++] = static_cast<uint32_t>(k);
        for (const uint32_t k : buffer.order) {
            const BinnedTriangle& t = buffer.gathered[k];
            if (!hidden(f, t, row_first, row_end, buffer))
                rasterTriangle(f, t, row_first, row_end, buffer);
        }
    }

    static float nearest(const BinnedTriangle& t) {
        return std::min({t.corner[0].depth, t.corner[1].depth, t.corner[2].depth});
    }

    // Whether every tile the triangle's box reaches in the band is full and
    // all of it nearer than the triangle's nearest corner.
    static bool hidden(const ViewFrame& f, const BinnedTriangle& t, int64_t row_first,
                       int64_t row_end, const SampleBuffer& buffer) {
        const auto& p = t.corner;
        const int64_t i0 =
            std::max<int64_t>(0, firstSampleFrom(std::min({p[0].x, p[1].x, p[2].x})));
        const int64_t i1 =
            std::min<int64_t>(f.sample_width - 1, lastSampleTo(std::max({p[0].x, p[1].x, p[2].x})));
        const int64_t j0 = std::max(row_first, firstSampleFrom(std::min({p[0].y, p[1].y, p[2].y})));
        const int64_t j1 = std::min(row_end - 1, lastSampleTo(std::max({p[0].y, p[1].y, p[2].y})));
        if (i0 > i1 || j0 > j1)
            return true;
        // A little nearer than the corner, for the rounding of the depths
        // the drawing works out across the triangle.
        const float z = nearest(t);
        const float bound = z - 1e-5f * std::max(1.0f, std::fabs(z));
        for (int64_t ty = (j0 - row_first) / kTileHeight; ty <= (j1 - row_first) / kTileHeight;
             ++ty)
            for (int64_t tx = i0 / kTileWidth; tx <= i1 / kTileWidth; ++tx)
                if (!(buffer.tile_far[static_cast<std::size_t>(ty * buffer.tiles_across + tx)] <
                      bound))
                    return false;
        return true;
    }

    void rasterTriangle(const ViewFrame& f, const BinnedTriangle& b, int64_t row_first,
                        int64_t row_end, SampleBuffer& buffer) const {
        const auto& p = b.corner;
        const uint32_t t = b.triangle & ~kSwapped;
        const bool swapped = (b.triangle & kSwapped) != 0;
        const int64_t area = (int64_t{p[1].x} - p[0].x) * (int64_t{p[2].y} - p[0].y) -
                             (int64_t{p[1].y} - p[0].y) * (int64_t{p[2].x} - p[0].x);
        const int64_t i0 =
            std::max<int64_t>(0, firstSampleFrom(std::min({p[0].x, p[1].x, p[2].x})));
        const int64_t i1 =
            std::min<int64_t>(f.sample_width - 1, lastSampleTo(std::max({p[0].x, p[1].x, p[2].x})));
        int64_t j0 = std::max(row_first, firstSampleFrom(std::min({p[0].y, p[1].y, p[2].y})));
        int64_t j1 = std::min(row_end - 1, lastSampleTo(std::max({p[0].y, p[1].y, p[2].y})));
        if (i0 > i1 || j0 > j1)
            return;
        // A level edge (the same y at both ends) bounds the rows rather
        // than the samples of a row: the rows beyond it go first.
        for (int k = 0; k < 3; ++k) {
            const ScreenCorner& from = p[static_cast<std::size_t>((k + 1) % 3)];
            const ScreenCorner& to = p[static_cast<std::size_t>((k + 2) % 3)];
            if (from.y != to.y)
                continue;
            // Inside lies where (to.x - from.x) (y - from.y) is at least 0
            // if the edge runs to the right, which owns the samples on it,
            // and at least 1 if it runs to the left.
            if (to.x > from.x)
                j0 = std::max(j0, firstSampleFrom(from.y));
            else
                j1 = std::min(j1, lastSampleTo(int64_t{from.y} - 1));
        }
        if (j0 > j1)
            return;

        // Edge k runs between the two corners other than k; its value at a
        // sample is twice the area of the triangle the sample makes with it,
        // positive inside. An edge owns its samples only on one side of the
        // direction it runs, so of two triangles sharing it (running it in
        // opposite directions) just one draws them.
        int64_t dx_step[3];
        int64_t dy_step[3];
        int64_t row_value[3];
        int64_t bias[3];
        const int64_t x_first = i0 * kOne + kHalf;
        const int64_t y_first = j0 * kOne + kHalf;
        for (int k = 0; k < 3; ++k) {
            const ScreenCorner& from = p[static_cast<std::size_t>((k + 1) % 3)];
            const ScreenCorner& to = p[static_cast<std::size_t>((k + 2) % 3)];
            const int64_t ex = int64_t{to.x} - from.x;
            const int64_t ey = int64_t{to.y} - from.y;
            dx_step[k] = -ey * kOne;
            dy_step[k] = ex * kOne;
            row_value[k] = ex * (y_first - from.y) - ey * (x_first - from.x);
            bias[k] = (ey < 0 || (ey == 0 && ex > 0)) ? 0 : -1;
        }

        // Along a row an edge's value changes by dx_step a sample, so each
        // edge that is not level bounds the row's samples on one side: from
        // below if its value grows along the row, from above if it shrinks.
        // The bound is carried from row to row in whole numbers, a quotient
        // and a remainder, so it is exact without a division per row.
        TriangleWalk w;
        w.first_sample = i0;
        w.last = i1 - i0;
        for (int k = 0; k < 3; ++k) {
            const int64_t step = dx_step[k];
            if (step == 0)
                continue;
            const int64_t value = row_value[k] + bias[k];
            EdgeWalk e;
            e.size = step > 0 ? step : -step;
            const int64_t q = quickFloorDiv(dy_step[k], e.size);
            e.rest_shift = dy_step[k] - q * e.size;
            if (step > 0) {
                // The first n with value + step n >= 0.
                e.n = -quickFloorDiv(value, e.size);
                e.rest = value + e.size * e.n;
                e.n_shift = -q;
                w.low[w.lows++] = e;
            } else {
                // The last n with value - size n >= 0.
                e.n = quickFloorDiv(value, e.size);
                e.rest = value - e.size * e.n;
                e.n_shift = q;
                w.high[w.highs++] = e;
            }
        }
        assert(w.lows >= 1 && w.highs >= 1 && w.lows + w.highs <= 3);

        std::size_t mesh = meshOf(t);
        w.cut = alpha_cut_[meshes_[mesh].material];
        w.sampler = samplers_[meshes_[mesh].material].get();
        if (w.cut)
            w.corner = cornersOf(t, mesh);
        w.triangle = t;
        w.swapped = swapped;
        // The depth and the corner weights are planes over the samples,
        // worked out afresh at the start of each row's span from its place
        // alone, so they do not depend on where the band begins.
        const double to_weight = 1.0 / static_cast<double>(area);
        w.to_weight = to_weight;
        double depth_dx = 0;
        double depth_dy = 0;
        for (int k = 0; k < 3; ++k) {
            const double d = p[static_cast<std::size_t>(k)].depth;
            depth_dx += d * static_cast<double>(dx_step[k]) * to_weight;
            depth_dy += d * static_cast<double>(dy_step[k]) * to_weight;
        }
        w.depth_dx = depth_dx;
        w.depth_dy = depth_dy;
        w.depth_at_first = (p[0].depth * static_cast<double>(row_value[0]) +
                            p[1].depth * static_cast<double>(row_value[1]) +
                            p[2].depth * static_cast<double>(row_value[2])) *
                           to_weight;
        w.step1 = dx_step[1];
        w.step2 = dx_step[2];
        w.row_step1 = dy_step[1];
        w.row_step2 = dy_step[2];
        w.value1 = row_value[1];
        w.value2 = row_value[2];
        const std::size_t at_first =
            static_cast<std::size_t>((j0 - row_first) * f.sample_width + i0);
        const int64_t rows = j1 - j0 + 1;
        w.band_row = j0 - row_first;
        if (w.lows == 1 && w.highs == 1)
            walkRows<1, 1>(w, rows, at_first, f.sample_width, buffer);
        else if (w.lows == 1)
            walkRows<1, 2>(w, rows, at_first, f.sample_width, buffer);
        else
            walkRows<2, 1>(w, rows, at_first, f.sample_width, buffer);
    }

    // One edge's bound on the samples of a row, and how it moves a row on.
    struct EdgeWalk {
        int64_t n = 0;     // the bound, in samples from the triangle's first
        int64_t rest = 0;  // 0 <= rest < size
        int64_t size = 1;  // |the edge's change a sample|
        int64_t n_shift = 0;
        int64_t rest_shift = 0;  // 0 <= rest_shift < size
    };

    // A triangle being drawn into a band.
    struct TriangleWalk {
        std::array<EdgeWalk, 2> low;
        std::array<EdgeWalk, 2> high;
        int lows = 0;
        int highs = 0;
        int64_t first_sample = 0;   // i0: where n = 0 is
        int64_t band_row = 0;       // the first row's, counted in the band
        int64_t last = 0;           // the last n inside the box
        double depth_at_first = 0;  // at the first sample of the first row
        double depth_dx = 0;
        double depth_dy = 0;
        double to_weight = 0;
        int64_t value1 = 0;  // the second and third corners' edge values there
        int64_t value2 = 0;
        int64_t step1 = 0;
        int64_t step2 = 0;
        int64_t row_step1 = 0;
        int64_t row_step2 = 0;
        uint32_t triangle = 0;
        bool swapped = false;
        bool cut = false;
        const TextureSampler* sampler = nullptr;
        std::array<const MeshVertex*, 3> corner{};
    };

    template <int kLows, int kHighs>
    void walkRows(TriangleWalk& w, int64_t rows, std::size_t at_first, int64_t width,
                  SampleBuffer& buffer) const {
        for (int64_t r = 0; r < rows; ++r) {
            int64_t n_low = 0;
            int64_t n_high = w.last;
            for (int k = 0; k < kLows; ++k)
                n_low = std::max(n_low, w.low[static_cast<std::size_t>(k)].n);
            for (int k = 0; k < kHighs; ++k)
                n_high = std::min(n_high, w.high[static_cast<std::size_t>(k)].n);
            if (n_low <= n_high) {
                const double rd = static_cast<double>(r);
                const double nd = static_cast<double>(n_low);
                auto z = static_cast<float>(w.depth_at_first + w.depth_dy * rd + w.depth_dx * nd);
                const auto z_step = static_cast<float>(w.depth_dx);
                const int64_t e1 = w.value1 + w.row_step1 * r + w.step1 * n_low;
                const int64_t e2 = w.value2 + w.row_step2 * r + w.step2 * n_low;
                std::size_t at = at_first + static_cast<std::size_t>(r * width + n_low);
                for (int64_t n = 0; n <= n_high - n_low; ++n, ++at, z += z_step) {
                    const float was = buffer.depth[at];
                    if (!(z < was))
                        continue;
                    const auto w1 =
                        static_cast<float>(static_cast<double>(e1 + w.step1 * n) * w.to_weight);
                    const auto w2 =
                        static_cast<float>(static_cast<double>(e2 + w.step2 * n) * w.to_weight);
                    // Weights of the triangle's own second and third corners.
                    const float own1 = w.swapped ? w2 : w1;
                    const float own2 = w.swapped ? w1 : w2;
                    if (!w.cut || cutKeeps(w.corner, own1, own2, *w.sampler)) {
                        buffer.depth[at] = z;
                        buffer.triangle[at] = w.triangle;
                        buffer.weights[at] = {own1, own2};
                        if (was == std::numeric_limits<float>::infinity())
                            buffer.filled(w.band_row + r, w.first_sample + n_low + n);
                    }
                }
            }
            for (int k = 0; k < kLows; ++k)
                step(w.low[static_cast<std::size_t>(k)], -1);
            for (int k = 0; k < kHighs; ++k)
                step(w.high[static_cast<std::size_t>(k)], 1);
        }
    }

    // The bound a row on: its share of the row's change, and one more sample
    // (towards `carry`) when the rest reaches a whole step.
    static void step(EdgeWalk& e, int64_t carry) {
        e.n += e.n_shift;
        e.rest += e.rest_shift;
        const bool over = e.rest >= e.size;
        e.rest -= over ? e.size : 0;
        e.n += over ? carry : 0;
    }

    // Whether the cut-out picture keeps the point of weights w1, w2 (of the
    // triangle's own second and third corners).
    static bool cutKeeps(const std::array<const MeshVertex*, 3>& corner, float w1, float w2,
                         const TextureSampler& sampler) {
        const float w0 = 1.0f - w1 - w2;
        const float u = w0 * corner[0]->uv[0] + w1 * corner[1]->uv[0] + w2 * corner[2]->uv[0];
        const float v = w0 * corner[0]->uv[1] + w1 * corner[1]->uv[1] + w2 * corner[2]->uv[1];
        return sampler.opaqueAt(u, v);
    }

    // What the resolve needs of a triangle, kept while the samples it
    // covers follow each other.
    struct Shading {
        uint32_t triangle = kNoTriangle;
        const MeshVertex* corner[3] = {};
        const TextureSampler* sampler = nullptr;
        float level = 0;
    };

    void prepare(const ViewFrame& f, uint32_t t, Shading& s) const {
        std::size_t mesh = 0;
        const auto c = cornersOf(t, mesh);
        for (std::size_t k = 0; k < 3; ++k)
            s.corner[k] = c[k];
        s.sampler = samplers_[meshes_[mesh].material].get();
        s.triangle = t;
        // The copy of the picture whose texels are about a sample's size
        // here: the triangle's area in texels against its area in samples.
        const ScreenCorner a = project(f, *c[0]);
        const ScreenCorner b = project(f, *c[1]);
        const ScreenCorner d = project(f, *c[2]);
        const double screen =
            std::fabs(static_cast<double>((int64_t{b.x} - a.x) * (int64_t{d.y} - a.y) -
                                          (int64_t{b.y} - a.y) * (int64_t{d.x} - a.x))) /
            static_cast<double>(kOne * kOne);
        const auto& ua = s.corner[0]->uv;
        const auto& ub = s.corner[1]->uv;
        const auto& ud = s.corner[2]->uv;
        const double texels =
            std::fabs((static_cast<double>(ub[0]) - ua[0]) * (static_cast<double>(ud[1]) - ua[1]) -
                      (static_cast<double>(ub[1]) - ua[1]) * (static_cast<double>(ud[0]) - ua[0])) *
            s.sampler->width() * s.sampler->height();
        // Below 0 where the picture is larger than the triangle's samples;
        // the picture itself is read there.
        s.level =
            screen > 0 && texels > 0 ? static_cast<float>(0.5 * std::log2(texels / screen)) : 0.0f;
    }

    // The lit linear colour on the prepared triangle at the point of weights
    // `w`, read from the picture's copy `extra_level` halvings coarser than
    // a sample's.
    std::array<float, 3> shade(const ViewFrame& f, const Shading& s, const std::array<float, 2>& w,
                               float extra_level) const {
        const float w0 = 1.0f - w[0] - w[1];
        const float weight[3] = {w0, w[0], w[1]};
        float u = 0, v = 0;
        Vec3 n{0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& c = *s.corner[k];
            u += weight[k] * c.uv[0];
            v += weight[k] * c.uv[1];
            for (std::size_t a = 0; a < 3; ++a)
                n[a] += static_cast<double>(weight[k]) * c.normal[a];
        }
        // Both sides of a leaf are lit alike, and so is the inside of a
        // tube seen through its open end.
        double lit = dot(n, f.light);
        const double length = std::sqrt(dot(n, n));
        if (dot(n, f.toward) < 0)
            lit = -lit;
        lit = length > 0 ? std::max(0.0, lit / length) : 0.0;
        const auto light = static_cast<float>(options_.ambient + options_.diffuse * lit);
        std::array<float, 3> rgb = s.sampler->colour(u, v, std::max(0.0f, s.level + extra_level));
        for (float& channel : rgb)
            channel *= light;
        return rgb;
    }

    // Each pixel's colour is that of the triangles its samples meet, each
    // shaded once at the middle of its samples there and counted by their
    // number, as a graphics card's multisampling does.
    void resolveBand(const ViewFrame& f, int band, const SampleBuffer& buffer,
                     Picture& picture) const {
        const int s = options_.samples;
        const int pixel_first = band * f.band_pixels;
        const int pixel_end = std::min(f.view.height, pixel_first + f.band_pixels);
        const auto width = static_cast<std::size_t>(f.sample_width);
        const auto total = static_cast<float>(s * s);
        // A pixel's footprint is `samples` samples wide.
        const auto pixel_level = static_cast<float>(std::log2(static_cast<double>(s)));
        struct Met {
            uint32_t triangle;
            int count;
            std::array<float, 2> weights;
        };
        std::vector<Met> met;
        met.reserve(static_cast<std::size_t>(s * s));
        Shading shading;
        for (int py = pixel_first; py < pixel_end; ++py)
            for (int px = 0; px < f.view.width; ++px) {
                met.clear();
                for (int sy = 0; sy < s; ++sy) {
                    const auto row = static_cast<std::size_t>((py - pixel_first) * s + sy);
                    for (int sx = 0; sx < s; ++sx) {
                        const std::size_t at = row * width + static_cast<std::size_t>(px * s + sx);
                        const uint32_t t = buffer.triangle[at];
                        if (t == kNoTriangle)
                            continue;
                        auto same = std::find_if(met.begin(), met.end(),
                                                 [t](const Met& m) { return m.triangle == t; });
                        if (same == met.end())
                            same = met.insert(met.end(), Met{t, 0, {0, 0}});
                        ++same->count;
                        same->weights[0] += buffer.weights[at][0];
                        same->weights[1] += buffer.weights[at][1];
                    }
                }
                uint8_t* out = picture.pixel(px, py);
                if (met.empty()) {
                    out[0] = out[1] = out[2] = out[3] = 0;
                    continue;
                }
                std::array<float, 3> sum{};
                int covered = 0;
                for (const Met& m : met) {
                    if (m.triangle != shading.triangle)
                        prepare(f, m.triangle, shading);
                    const auto n = static_cast<float>(m.count);
                    const std::array<float, 3> rgb =
                        shade(f, shading, {m.weights[0] / n, m.weights[1] / n}, pixel_level);
                    for (std::size_t ch = 0; ch < 3; ++ch)
                        sum[ch] += n * rgb[ch];
                    covered += m.count;
                }
                // The colour of what the pixel shows, not darkened by the
                // part of it that shows nothing: that is the alpha's.
                for (std::size_t ch = 0; ch < 3; ++ch)
                    out[ch] = srgbFromLinear(sum[ch] / static_cast<float>(covered));
                out[3] =
                    static_cast<uint8_t>(std::lround(255.0f * static_cast<float>(covered) / total));
            }
    }

    std::span<const RasterMesh> meshes_;
    RasterOptions options_;
    unsigned workers_;
    std::vector<std::unique_ptr<TextureSampler>> samplers_;
    std::vector<bool> alpha_cut_;
    std::vector<bool> closed_;
    std::vector<std::size_t> triangle_start_;
};

}  // namespace

std::array<double, 3> OrthoView::toward() const {
    return cross(right, up);
}

std::vector<Picture> renderOrthoViews(std::span<const RasterMesh> meshes,
                                      std::span<const RasterMaterial> materials,
                                      std::span<const OrthoView> views,
                                      const RasterOptions& options, unsigned workers) {
    return OrthoRenderer(meshes, materials, options, workers).render(views);
}

}  // namespace vimble
