#include "export/pictures/bark_picture.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

// The bark is a relief first: long plates parted by fissures that run along
// the branch, wavering, joining and parting as an oak's or an old maple's
// do, the plates split by shallow cracks and rough with scales and fine
// crevices. The colour and the normals are both read off that one relief,
// so the painting and the shading agree.
//
// Everything repeats with the picture's size, so the picture tiles: each
// noise's lattice wraps around, a whole number of cells across and along.
// The noise is a hash of the lattice point and a seed of its own, never a
// random generator, so every run paints the same picture.

namespace vimble {

namespace {

constexpr int kSize = 512;

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    // Two rounds of a multiply-xorshift mix; ample for texture noise.
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float unit(uint32_t h) {
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// i modulo n, for the lattice indices: they stray at most a period or two
// outside 0..n, so a subtraction or two does where a division is slow.
int wrap(int i, int n) {
    while (i < 0)
        i += n;
    while (i >= n)
        i -= n;
    return i;
}

float fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// A value for each pixel, row by row from the top.
using Field = std::vector<float>;

Field emptyField() {
    return Field(static_cast<std::size_t>(kSize) * kSize, 0.0f);
}

// Value noise on a lattice of `cells_x` by `cells_y` cells over the picture,
// wrapping around, with values in 0..1; smooth, its slopes continuous too.
class TiledNoise {
  public:
    TiledNoise(int cells_x, int cells_y, uint32_t seed)
        : nx_(cells_x),
          ny_(cells_y),
          values_(static_cast<std::size_t>(cells_x + 1) * (cells_y + 1)) {
        assert(cells_x > 0 && cells_y > 0 && cells_x <= kSize && cells_y <= kSize);
        // One more column and row, the first ones again, so that a cell's
        // far corners need no wrapping.
        for (int j = 0; j <= ny_; ++j)
            for (int i = 0; i <= nx_; ++i)
                values_[static_cast<std::size_t>(j) * (nx_ + 1) + i] = unit(
                    hash(static_cast<uint32_t>(i % nx_), static_cast<uint32_t>(j % ny_), seed));
    }

    // Adds `weight` times the noise at every pixel's centre to `field`.
    // Along a row the lattice row and its blend stay the same, across the
    // rows the columns' cells and blends do: both are worked out once.
    void addTo(Field& field, float weight) const {
        assert(field.size() == static_cast<std::size_t>(kSize) * kSize);
        int column[kSize];
        float blend[kSize];
        const auto place = [](int p, int cells, int& cell, float& t) {
            const float g = (p + 0.5f) * static_cast<float>(cells) / kSize;
            cell = std::min(static_cast<int>(g), cells - 1);
            t = fade(g - static_cast<float>(cell));
        };
        for (int px = 0; px < kSize; ++px)
            place(px, nx_, column[px], blend[px]);
        for (int py = 0; py < kSize; ++py) {
            int j = 0;
            float ty = 0;
            place(py, ny_, j, ty);
            const float* row0 = values_.data() + static_cast<std::size_t>(j) * (nx_ + 1);
            const float* row1 = row0 + nx_ + 1;
            float* out = field.data() + static_cast<std::size_t>(py) * kSize;
            for (int px = 0; px < kSize; ++px) {
                const int i = column[px];
                const float tx = blend[px];
                const float a = row0[i] + (row0[i + 1] - row0[i]) * tx;
                const float b = row1[i] + (row1[i + 1] - row1[i]) * tx;
                out[px] += weight * (a + (b - a) * ty);
            }
        }
    }

  private:
    int nx_;
    int ny_;
    std::vector<float> values_;
};

// Several octaves of value noise, each twice as fine as the last and half
// as strong, at every pixel; values in 0..1.
Field fractalField(int cells_x, int cells_y, int octaves, uint32_t seed) {
    assert(octaves > 0);
    Field field = emptyField();
    const float total = 2.0f - std::ldexp(1.0f, 1 - octaves);  // 1 + 1/2 + 1/4 ...
    for (int k = 0; k < octaves; ++k)
        TiledNoise(cells_x << k, cells_y << k, seed + 101u * static_cast<uint32_t>(k))
            .addTo(field, std::ldexp(1.0f, -k) / total);
    return field;
}

// Cellular noise: one jittered point in each of `cells_x` by `cells_y`
// cells, wrapping around, the cells measured squashed along the picture's
// height until they are square. Bark plates are such cells: long
// along the branch, with slanting ends, so most of their edges run along
// it. What the bark takes from them is the plate each pixel lies on and
// how far the pixel is from the plate's edge, up to `reach` pixels.
class TiledCells {
  public:
    TiledCells(int cells_x, int cells_y, float reach, uint32_t seed)
        : nx_(cells_x),
          ny_(cells_y),
          cell_w_(static_cast<float>(kSize) / cells_x),
          cell_h_(static_cast<float>(kSize) / cells_y),
          squash_(static_cast<float>(cells_y) / cells_x),
          reach_(reach) {
        assert(cells_y > 0 && cells_x >= cells_y && reach > 0);
        points_.resize(static_cast<std::size_t>(nx_) * ny_);
        for (int j = 0; j < ny_; ++j)
            for (int i = 0; i < nx_; ++i) {
                const uint32_t h = hash(static_cast<uint32_t>(i), static_cast<uint32_t>(j), seed);
                Point& p = points_[static_cast<std::size_t>(j) * nx_ + i];
                p.x = unit(h) * cell_w_;
                p.y = unit(hash(h, 7, seed)) * cell_h_;
                p.id = hash(h, 11, seed);
            }
    }

    struct Nearest {
        float edge;   // the distance in pixels to the plate's edge, at most the reach
        uint32_t id;  // the plate's own number, for its shade
    };

    Nearest at(float x, float y) const {
        // The four columns and rows of cells nearest to (x, y): the cells
        // are square once squashed, so any point farther off lies at least
        // one and a half cells away, beyond the nearest and its edges.
        const float gx = x / cell_w_;
        const float gy = y / cell_h_;
        const int i0 = static_cast<int>(std::floor(gx - 0.5f)) - 1;
        const int j0 = static_cast<int>(std::floor(gy - 0.5f)) - 1;
        int columns[kWindow];
        for (int di = 0; di < kWindow; ++di)
            columns[di] = wrap(i0 + di, nx_);
        // Offsets from (x, y) to the points around, y measured squashed.
        float ox[kNear];
        float oy[kNear];
        float d2[kNear];
        uint32_t ids[kNear];
        int count = 0;
        int nearest = 0;
        for (int dj = 0; dj < kWindow; ++dj) {
            const int j = j0 + dj;
            const Point* row = points_.data() + static_cast<std::size_t>(wrap(j, ny_)) * nx_;
            for (int di = 0; di < kWindow; ++di) {
                const Point& p = row[columns[di]];
                ox[count] = (i0 + di) * cell_w_ + p.x - x;
                oy[count] = (j * cell_h_ + p.y - y) * squash_;
                d2[count] = ox[count] * ox[count] + oy[count] * oy[count];
                ids[count] = p.id;
                if (d2[count] < d2[nearest])
                    nearest = count;
                ++count;
            }
        }
        // The plate's edge towards each other point is the bisector of the
        // two; the distance to it is measured in the picture's pixels, so a
        // fissure is as wide across the branch as along it. A squashed
        // distance is never longer than the pixels', and a bisector is at
        // least half the difference of the distances away, so points too
        // far beyond the nearest to bring a closer edge are passed over.
        const float nearest_distance = std::sqrt(d2[nearest]);
        float edge = reach_;
        float far = nearest_distance + 2 * edge;
        for (int k = 0; k < count; ++k) {
            if (k == nearest || d2[k] > far * far)
                continue;
            const float nx = ox[k] - ox[nearest];
            const float ny = oy[k] - oy[nearest];
            // Half the difference of the squared distances: the offset to the
            // midpoint along the line between them, times its length;
            // positive, as (x, y) is on the nearest's side.
            const float along = 0.5f * (d2[k] - d2[nearest]);
            const float normal_in_pixels = std::sqrt(nx * nx + ny * ny * squash_ * squash_);
            const float distance = along / normal_in_pixels;
            if (distance < edge) {
                edge = distance;
                far = nearest_distance + 2 * edge;
            }
        }
        return {edge, ids[nearest]};
    }

  private:
    struct Point {
        float x, y;
        uint32_t id;
    };
    static constexpr int kWindow = 4;
    static constexpr int kNear = kWindow * kWindow;

    int nx_;
    int ny_;
    float cell_w_;
    float cell_h_;
    float squash_;
    float reach_;
    std::vector<Point> points_;
};

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

struct Relief {
    std::vector<float> height;   // in pixels, 0 at the bottom of the fissures
    std::vector<float> tint;     // each plate's own shade, -1..1
    std::vector<float> weather;  // large patches of lighter and greyer bark, 0..1
};

// The plates' edges and numbers, worked out at every other pixel each way
// and blended between: the cells are the costly part of the bark, and the
// distance to an edge changes smoothly enough for it.
struct CellField {
    static constexpr int kStep = 2;
    static constexpr int kSide = kSize / kStep;

    std::vector<float> edge;
    std::vector<uint32_t> id;

    CellField(const TiledCells& cells, const Field& warp_x, const Field& warp_y)
        : edge(static_cast<std::size_t>(kSide) * kSide), id(edge.size()) {
        for (int gy = 0; gy < kSide; ++gy)
            for (int gx = 0; gx < kSide; ++gx) {
                const std::size_t k = static_cast<std::size_t>(gy * kStep) * kSize + gx * kStep;
                const TiledCells::Nearest n = cells.at(warp_x[k], warp_y[k]);
                edge[static_cast<std::size_t>(gy) * kSide + gx] = n.edge;
                id[static_cast<std::size_t>(gy) * kSide + gx] = n.id;
            }
    }

    float edgeAt(int px, int py) const {
        const int x0 = px / kStep;
        const int y0 = py / kStep;
        const int x1 = x0 + 1 == kSide ? 0 : x0 + 1;
        const int y1 = y0 + 1 == kSide ? 0 : y0 + 1;
        const float tx = static_cast<float>(px % kStep) / kStep;
        const float ty = static_cast<float>(py % kStep) / kStep;
        const float a = mix(at(x0, y0), at(x1, y0), tx);
        const float b = mix(at(x0, y1), at(x1, y1), tx);
        return mix(a, b, ty);
    }
    uint32_t idAt(int px, int py) const {
        return id[static_cast<std::size_t>(py / kStep) * kSide + px / kStep];
    }

  private:
    float at(int gx, int gy) const { return edge[static_cast<std::size_t>(gy) * kSide + gx]; }
};

Relief makeRelief() {
    // The seeds are arbitrary; they only keep the layers apart.
    const Field bend_x = fractalField(3, 2, 3, 0x51u);
    const Field bend_y = fractalField(3, 2, 3, 0x52u);
    const Field wobble = fractalField(16, 4, 2, 0x53u);
    const Field ragged = fractalField(24, 32, 2, 0x56u);
    const Field widths = fractalField(8, 3, 2, 0x58u);
    const Field scales = fractalField(24, 8, 3, 0x5au);
    const Field rough = fractalField(64, 32, 2, 0x5bu);
    const Field fine = fractalField(48, 12, 3, 0x5cu);

    // Where each pixel's plate is looked up: the fissures bend and wobble
    // sideways more than along.
    Field warp_x = emptyField();
    Field warp_y = emptyField();
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const std::size_t k = static_cast<std::size_t>(py) * kSize + px;
            warp_x[k] = px + 0.5f + 40.0f * (bend_x[k] - 0.5f) + 8.0f * (wobble[k] - 0.5f);
            warp_y[k] = py + 0.5f + 30.0f * (bend_y[k] - 0.5f);
        }
    const CellField plates(TiledCells(10, 2, 40.0f, 0x54u), warp_x, warp_y);
    const CellField cracks(TiledCells(20, 2, 8.0f, 0x55u), warp_x, warp_y);

    Relief r;
    r.height = emptyField();
    r.tint = emptyField();
    r.weather = fractalField(4, 2, 3, 0x59u);
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const std::size_t k = static_cast<std::size_t>(py) * kSize + px;
            // Torn edges: the plate's edge moved in and out a few pixels,
            // changing faster along the fissure than across.
            const float tear = 6.0f * (ragged[k] - 0.5f);
            const float edge = plates.edgeAt(px, py) + tear;
            // Some fissures gape, others are hardly open.
            const float w = widths[k];
            const float gap = 0.5f + 7.0f * w * w;
            const float rise = smoothstep(gap, gap + 4.0f + 6.0f * w, edge);
            // The plate's face is rounded, highest along its middle.
            const float crown = smoothstep(gap, gap + 24.0f, edge);
            // Shallow cracks part the plates into ridges.
            const float crack = 1.0f - smoothstep(0.0f, 5.0f, cracks.edgeAt(px, py) + 0.5f * tear);
            // The faces are rough, with scales of bark long along the branch
            // and fine crevices winding between them.
            const float s = scales[k];
            const float crevice = smoothstep(0.75f, 0.97f, 1.0f - std::fabs(2.0f * fine[k] - 1.0f));
            const float face = 7.0f * s * s + 2.0f * rough[k] - 2.5f * crevice - 3.0f * crack;
            r.height[k] = rise * (9.0f + face) + 4.0f * crown + rough[k];
            r.tint[k] = 2.0f * unit(plates.idAt(px, py) ^ cracks.idAt(px, py)) - 1.0f;
        }
    return r;
}

// The height less its average over a box `radius` pixels each way, the
// box wrapping around: below zero in hollows, above on the ridges.
std::vector<float> relativeHeight(const std::vector<float>& height, int radius) {
    assert(radius > 0 && 2 * radius + 1 < kSize);
    const std::size_t n = height.size();
    std::vector<float> rows(n);
    std::vector<float> out(n);
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    // Running sums across, then along.
    for (int y = 0; y < kSize; ++y) {
        const float* h = height.data() + static_cast<std::size_t>(y) * kSize;
        float sum = 0;
        for (int d = -radius; d <= radius; ++d)
            sum += h[wrap(d, kSize)];
        for (int x = 0; x < kSize; ++x) {
            rows[static_cast<std::size_t>(y) * kSize + x] = sum * scale;
            sum += h[wrap(x + radius + 1, kSize)] - h[wrap(x - radius, kSize)];
        }
    }
    for (int x = 0; x < kSize; ++x) {
        float sum = 0;
        for (int d = -radius; d <= radius; ++d)
            sum += rows[static_cast<std::size_t>(wrap(d, kSize)) * kSize + x];
        for (int y = 0; y < kSize; ++y) {
            const std::size_t k = static_cast<std::size_t>(y) * kSize + x;
            out[k] = height[k] - sum * scale;
            sum += rows[static_cast<std::size_t>(wrap(y + radius + 1, kSize)) * kSize + x] -
                   rows[static_cast<std::size_t>(wrap(y - radius, kSize)) * kSize + x];
        }
    }
    return out;
}

Picture paintColour(const Relief& r) {
    // From a fissure's dark floor up its walls, which show the reddish
    // inner bark, to the plates' brown faces and their greyer tops.
    constexpr int kStops = 5;
    constexpr float kAt[kStops] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    constexpr float kRamp[kStops][3] = {{0.10f, 0.07f, 0.05f},
                                        {0.20f, 0.135f, 0.09f},
                                        {0.30f, 0.22f, 0.155f},
                                        {0.37f, 0.30f, 0.23f},
                                        {0.45f, 0.40f, 0.34f}};
    constexpr float kTop = 20.0f;  // the height of the top of the ramp
    constexpr float kGrey[3] = {0.55f, 0.54f, 0.51f};
    // Hollows catch less light than ridges: a little of that is painted in,
    // as game textures do, so the bark has depth even where the engine's
    // lighting is flat.
    const std::vector<float> cavity = relativeHeight(r.height, 4);
    Picture picture(kSize, kSize);
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const std::size_t k = static_cast<std::size_t>(py) * kSize + px;
            const float t = std::clamp(r.height[k] / kTop, 0.0f, 1.0f);
            int stop = 0;
            while (stop + 2 < kStops && t > kAt[stop + 1])
                ++stop;
            const float u = (t - kAt[stop]) / (kAt[stop + 1] - kAt[stop]);
            // Plates differ a little in shade, and the weather greys some
            // patches of the faces.
            const float shade = 1.0f + 0.06f * r.tint[k] * t;
            const float grey = smoothstep(0.5f, 0.8f, r.weather[k]) * t * 0.5f;
            const float light =
                std::clamp(1.0f + 0.07f * cavity[k], 0.6f, 1.3f) * (0.9f + 0.2f * r.weather[k]);
            uint8_t* p = picture.pixel(px, py);
            for (int c = 0; c < 3; ++c) {
                const float v = mix(kRamp[stop][c], kRamp[stop + 1][c], u);
                p[c] = toByte(mix(v, kGrey[c], grey) * shade * light);
            }
            p[3] = 255;
        }
    return picture;
}

Picture paintNormals(const Relief& r) {
    // The relief as deep as it is tall would light too harshly; at this
    // depth the fissures still read clearly.
    constexpr float kDepth = 0.7f;
    Picture picture(kSize, kSize);
    const auto h = [&](int x, int y) {
        return r.height[static_cast<std::size_t>(wrap(y, kSize)) * kSize + wrap(x, kSize)];
    };
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            // Slopes in pixels a pixel; "up the picture" is towards row 0.
            const float dx = 0.5f * kDepth * (h(px + 1, py) - h(px - 1, py));
            const float dup = 0.5f * kDepth * (h(px, py - 1) - h(px, py + 1));
            const float len = std::sqrt(dx * dx + dup * dup + 1.0f);
            const float nx = -dx / len;
            const float ny = -dup / len;
            const float nz = 1.0f / len;
            uint8_t* p = picture.pixel(px, py);
            p[0] = toByte(0.5f * (nx + 1));
            p[1] = toByte(0.5f * (ny + 1));
            p[2] = toByte(0.5f * (nz + 1));
            p[3] = 255;
        }
    return picture;
}

}  // namespace

BarkPictures makeBarkPictures() {
    const Relief relief = makeRelief();
    return {paintColour(relief), paintNormals(relief)};
}

}  // namespace vimble
