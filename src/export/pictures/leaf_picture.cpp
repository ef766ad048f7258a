#include "export/pictures/leaf_picture.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "export/mesh/leaf_texture_box.h"

// The leaf is painted in the picture's pixels, the outline and the veins
// laid on them as leaf_texture_box.h maps the outline, so whatever the
// picture's sides, the painting lines up with the texture coordinates the
// model writers give the outline's points.

namespace vimble {

namespace {

constexpr int kHeight = 512;
constexpr int kMinWidth = 64;
constexpr int kMaxWidth = 512;

// Where the outline's edge crosses a pixel, its coverage is counted on a
// grid of this many samples each way.
constexpr int kSubsamples = 4;

// The leaf's sRGB green, and how the shading moves away from it; the
// average over the leaf stays close to it.
constexpr float kGreen[3] = {0.36f, 0.74f, 0.31f};
constexpr float kVeinGreen[3] = {0.26f, 0.55f, 0.20f};
constexpr float kEdgeGreen[3] = {0.47f, 0.82f, 0.40f};

struct Point {
    double x = 0;
    double y = 0;
};

Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
Point operator*(double s, Point a) {
    return {s * a.x, s * a.y};
}
double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}
double cross(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}
double length(Point a) {
    return std::sqrt(dot(a, a));
}

// The distance from p to the segment a-b, and how far along it (0..1) the
// nearest point lies.
struct SegmentDistance {
    double distance;
    double along;
};

SegmentDistance segmentDistance(Point p, Point a, Point b) {
    const Point ab = b - a;
    const double ab2 = dot(ab, ab);
    const double t = ab2 > 0 ? std::clamp(dot(p - a, ab) / ab2, 0.0, 1.0) : 0.0;
    return {length(p - (a + t * ab)), t};
}

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A faint mottle, as a living leaf has: value noise on a lattice of
// `cell` pixels, from a hash of the lattice points, so it is the same on
// every run. Values in -1..1.
float mottle(Point p, double cell, uint32_t seed) {
    const auto value = [seed](int64_t i, int64_t j) {
        uint32_t h = static_cast<uint32_t>(i) * 0x8da6b343u ^
                     static_cast<uint32_t>(j) * 0xd8163841u ^ seed * 0xcb1ab31fu;
        h ^= h >> 16;
        h *= 0x7feb352du;
        h ^= h >> 15;
        h *= 0x846ca68bu;
        h ^= h >> 16;
        return static_cast<float>(h >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    const double gx = p.x / cell;
    const double gy = p.y / cell;
    const double fx = std::floor(gx);
    const double fy = std::floor(gy);
    const auto i = static_cast<int64_t>(fx);
    const auto j = static_cast<int64_t>(fy);
    const auto tx = static_cast<float>(gx - fx);
    const auto ty = static_cast<float>(gy - fy);
    const float sx = tx * tx * (3 - 2 * tx);
    const float sy = ty * ty * (3 - 2 * ty);
    const float a = value(i, j) + (value(i + 1, j) - value(i, j)) * sx;
    const float b = value(i, j + 1) + (value(i + 1, j + 1) - value(i, j + 1)) * sx;
    return a + (b - a) * sy;
}

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The power of two nearest (on a log scale) to what keeps the box's
// proportions at the picture's height, within the limits.
int pictureWidth(const LeafBox& box) {
    const double wanted = kHeight * box.width() / box.height();
    int width = kMinWidth;
    while (width < kMaxWidth && wanted > width * std::sqrt(2.0))
        width *= 2;
    return width;
}

// A piece of a vein: a segment in pixels, its half width at each end, and
// the box beyond which it paints nothing.
struct Vein {
    Point from;
    Point to;
    double half_width_from;
    double half_width_to;
    float strength;
    Point low;
    Point high;

    Vein() = default;
    Vein(Point a, Point b, double half_a, double half_b, float dark)
        : from(a), to(b), half_width_from(half_a), half_width_to(half_b), strength(dark) {
        const double r = std::max(half_a, half_b) + 1.0;
        low = {std::min(a.x, b.x) - r, std::min(a.y, b.y) - r};
        high = {std::max(a.x, b.x) + r, std::max(a.y, b.y) + r};
    }
    bool near(Point p) const {
        return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
    }
};

// The outline in the picture's pixels (x to the right, y down from the
// top), and what is painted on it.
class LeafPainter {
  public:
    LeafPainter(const TLeafShape& shape, int width) : width_(width) {
        box_ = leafTextureBox(shape);
        count_ = shape.LastPoint + 1;
        for (int j = 0; j < count_; ++j) {
            const auto at = static_cast<std::size_t>(j);
            outline_[at] =
                toPixels(static_cast<double>(shape.X[at]), static_cast<double>(shape.Y[at]));
        }
        layVeins(shape);
    }

    // Whether the picture point p (pixels) lies inside the outline. The
    // even-odd rule: the outlines are simple polygons, and it takes either
    // winding alike.
    bool inside(Point p) const {
        bool in = false;
        for (int j = 0, k = count_ - 1; j < count_; k = j++) {
            const Point a = outline_[static_cast<std::size_t>(j)];
            const Point b = outline_[static_cast<std::size_t>(k)];
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                in = !in;
        }
        return in;
    }

    // The distance in pixels from p to the outline's edge.
    double edgeDistance(Point p) const {
        double best = 1e300;
        for (int j = 0, k = count_ - 1; j < count_; k = j++)
            best = std::min(best, segmentDistance(p, outline_[static_cast<std::size_t>(k)],
                                                  outline_[static_cast<std::size_t>(j)])
                                      .distance);
        return best;
    }

    // The share of the pixel (px, py) inside the outline, 0..1.
    float coverage(int px, int py, double edge_distance) const {
        const Point centre{px + 0.5, py + 0.5};
        // Farther from the edge than the pixel's half diagonal: all in or
        // all out.
        if (edge_distance > 0.75)
            return inside(centre) ? 1.0f : 0.0f;
        int in = 0;
        for (int j = 0; j < kSubsamples; ++j)
            for (int i = 0; i < kSubsamples; ++i)
                in += inside({px + (i + 0.5) / kSubsamples, py + (j + 0.5) / kSubsamples});
        return static_cast<float>(in) / (kSubsamples * kSubsamples);
    }

    // The leaf's colour at p.
    std::array<float, 3> colour(Point p, double edge_distance) const {
        // How much the veins darken here: the midrib most, the side veins
        // less, each fading at its sides.
        float vein = 0;
        for (int v = 0; v < vein_count_; ++v) {
            const Vein& vn = veins_[static_cast<std::size_t>(v)];
            if (!vn.near(p))
                continue;
            const SegmentDistance d = segmentDistance(p, vn.from, vn.to);
            const double half =
                vn.half_width_from + (vn.half_width_to - vn.half_width_from) * d.along;
            vein =
                std::max(vein, vn.strength * (1.0f - smoothstep(static_cast<float>(0.5 * half),
                                                                static_cast<float>(half + 1.0),
                                                                static_cast<float>(d.distance))));
        }
        // Slightly above one, as the veins darken more of the leaf than the
        // rim lightens: on average the leaf is its green.
        float shade = 1.015f;
        // A light that falls from the tip's side and a little across: the
        // base somewhat darker than the tip, one half than the other.
        if (midrib_length_ > 0) {
            const Point rel = p - base_;
            const double along = dot(rel, axis_) / midrib_length_;
            const double across = cross(axis_, rel) / midrib_length_;
            shade += static_cast<float>(0.08 * (std::clamp(along, 0.0, 1.0) - 0.5) +
                                        0.05 * std::clamp(across, -1.0, 1.0));
        }
        shade += 0.035f * mottle(p, 28.0, 1) + 0.015f * mottle(p, 7.0, 2);
        // The rim a little lighter, as a leaf's edge is thinner.
        const float rim = 1.0f - smoothstep(0.0f, 6.0f, static_cast<float>(edge_distance));
        std::array<float, 3> rgb{};
        for (int c = 0; c < 3; ++c) {
            float v = kGreen[c] + (kVeinGreen[c] - kGreen[c]) * vein;
            v += (kEdgeGreen[c] - v) * rim * 0.6f;
            rgb[static_cast<std::size_t>(c)] = v * shade;
        }
        return rgb;
    }

  private:
    Point toPixels(double x, double y) const {
        const auto uv = leafTexCoord(box_, x, y);
        return {uv[0] * width_, (1.0 - uv[1]) * kHeight};
    }

    // The midrib runs from the leaf's base (0, 0), where the stalk is, to
    // the outline's point farthest from it; side veins leave it towards the
    // edge, slanting to the tip, and stop short of the edge.
    void layVeins(const TLeafShape& shape) {
        base_ = toPixels(0, 0);
        Point tip = base_;
        double far = 0;
        for (int j = 0; j < count_; ++j) {
            const auto at = static_cast<std::size_t>(j);
            const double d =
                std::hypot(static_cast<double>(shape.X[at]), static_cast<double>(shape.Y[at]));
            if (d > far) {
                far = d;
                tip = outline_[at];
            }
        }
        midrib_length_ = length(tip - base_);
        if (midrib_length_ < 1.0)
            return;
        axis_ = (1.0 / midrib_length_) * (tip - base_);
        const double scale = std::max(3.0, midrib_length_ / 512.0 * 4.0);
        veins_[0] = Vein(base_, tip, scale, 0.6, 1.0f);
        vein_count_ = 1;
        const Point side{-axis_.y, axis_.x};
        for (int i = 0; i < kPairs; ++i) {
            const double t = 0.14 + 0.68 * i / (kPairs - 1);
            const Point from = base_ + t * (tip - base_);
            const double half = 0.45 * scale * (1.0 - 0.5 * t);
            for (const double sign : {1.0, -1.0}) {
                // Leaving the midrib at 55 degrees and bending towards the
                // tip as they near the edge, as a leaf's veins do; the
                // edge is looked for along their middle piece's slant.
                const auto direction = [&](double angle) {
                    return std::cos(angle) * axis_ + (sign * std::sin(angle)) * side;
                };
                const double reach = rayToEdge(from, direction(0.85));
                if (reach < 4.0)
                    continue;
                Point at = from;
                for (int piece = 0; piece < kPieces; ++piece) {
                    const double angle = 0.96 - 0.16 * piece;
                    const Point next = at + (0.8 * reach / kPieces) * direction(angle);
                    const double w0 = half * (1.0 - 0.6 * piece / kPieces);
                    const double w1 = half * (1.0 - 0.6 * (piece + 1) / kPieces);
                    veins_[static_cast<std::size_t>(vein_count_++)] = Vein(at, next, w0, w1, 0.7f);
                    at = next;
                }
            }
        }
    }

    // How far the ray from `from` along the unit `dir` goes before it meets
    // the outline; 0 if it never does.
    double rayToEdge(Point from, Point dir) const {
        double best = 0;
        for (int j = 0, k = count_ - 1; j < count_; k = j++) {
            const Point a = outline_[static_cast<std::size_t>(k)];
            const Point b = outline_[static_cast<std::size_t>(j)];
            const Point ab = b - a;
            const double denominator = cross(dir, ab);
            if (std::fabs(denominator) < 1e-12)
                continue;
            const double t = cross(a - from, ab) / denominator;
            const double u = cross(a - from, dir) / denominator;
            if (t > 0 && u >= 0 && u <= 1 && (best == 0 || t < best))
                best = t;
        }
        return best;
    }

    static constexpr int kPairs = 5;
    static constexpr int kPieces = 3;
    static constexpr int kMaxVeins = 1 + 2 * kPairs * kPieces;

    int width_;
    LeafBox box_;
    int count_ = 0;
    std::array<Point, kLeafSlots> outline_{};
    Point base_;
    Point axis_;
    double midrib_length_ = 0;
    std::array<Vein, kMaxVeins> veins_{};
    int vein_count_ = 0;
};

}  // namespace

Picture makeLeafPicture(const TLeafShape& shape) {
    assert(shape.LastPoint < kLeafSlots);
    const LeafBox box = leafTextureBox(shape);
    Picture picture(pictureWidth(box), kHeight);
    // Outside the outline the pixels keep the leaf's green with no alpha,
    // so that filtering and mipmaps that blend across the edge blend green
    // into it, not black.
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) {
            uint8_t* p = picture.pixel(px, py);
            for (int c = 0; c < 3; ++c)
                p[c] = toByte(kGreen[c]);
            p[3] = 0;
        }
    if (shape.LastPoint < 2)
        return picture;

    const LeafPainter painter(shape, picture.width);
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) {
            const Point centre{px + 0.5, py + 0.5};
            const double edge = painter.edgeDistance(centre);
            const float cover = painter.coverage(px, py, edge);
            if (cover == 0)
                continue;
            // At the edge the colour is the leaf's just inside it.
            const auto rgb = painter.colour(centre, painter.inside(centre) ? edge : 0.0);
            uint8_t* p = picture.pixel(px, py);
            for (int c = 0; c < 3; ++c)
                p[c] = toByte(rgb[static_cast<std::size_t>(c)]);
            p[3] = toByte(cover);
        }
    return picture;
}

}  // namespace vimble
