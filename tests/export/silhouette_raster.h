#pragma once
// The outline a mesh shows, measured as a reader would draw it: triangles
// projected orthographically along a direction onto a square of pixels,
// each pixel sampled on a grid of points, a leaf's texel cut by the alpha of
// its picture as glTF's MASK does. A pixel's coverage is the share of its
// points that some triangle covers, so a twig thinner than a pixel still
// counts for what it hides.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/pictures/picture.h"

namespace vimble::test {

using Point3 = std::array<float, 3>;
using Point2 = std::array<float, 2>;

struct Triangles {
    std::vector<Point3> positions;
    std::vector<Point2> uv;  // one per position, or none
    std::vector<uint32_t> indices;
    // Cuts every point whose texel's alpha is below a half, when given.
    const Picture* alpha = nullptr;
};

// A view: looking along `direction` (unit), the picture's right and up
// across it, the square `extent` wide (model units) about `centre`.
struct View {
    Point3 direction;
    Point3 centre;
    float extent = 1;
    int pixels = 100;
    int samples = 3;  // points across a pixel
};

inline Point3 crossOf(const Point3& a, const Point3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline float dotOf(const Point3& a, const Point3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Point3 unitOf(const Point3& a) {
    const float l = std::sqrt(dotOf(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}

// The covered points of a view, one byte a point, row by row.
class SampleMask {
  public:
    explicit SampleMask(const View& view)
        : view_(view), size_(view.pixels * view.samples), covered_(std::size_t(size_) * size_, 0) {
        const Point3 d = unitOf(view.direction);
        // Any up that is not along the direction.
        const Point3 up_hint = std::fabs(d[1]) < 0.9f ? Point3{0, 1, 0} : Point3{0, 0, 1};
        right_ = unitOf(crossOf(d, up_hint));
        up_ = crossOf(right_, d);
    }

    void draw(const Triangles& t) {
        const float scale = static_cast<float>(size_) / view_.extent;
        std::vector<Point2> at(t.positions.size());
        for (std::size_t i = 0; i < at.size(); ++i) {
            const Point3 p{t.positions[i][0] - view_.centre[0], t.positions[i][1] - view_.centre[1],
                           t.positions[i][2] - view_.centre[2]};
            at[i] = {dotOf(p, right_) * scale + size_ / 2.0f, size_ / 2.0f - dotOf(p, up_) * scale};
        }
        for (std::size_t k = 0; k + 2 < t.indices.size(); k += 3)
            triangle(t, at, t.indices[k], t.indices[k + 1], t.indices[k + 2]);
    }

    // The coverage of every pixel, 0 to 1.
    std::vector<float> pixels() const {
        const int n = view_.pixels;
        const int s = view_.samples;
        std::vector<float> out(std::size_t(n) * n, 0);
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x)
                if (covered_[std::size_t(y) * size_ + x])
                    out[std::size_t(y / s) * n + x / s] += 1.0f / (s * s);
        return out;
    }

  private:
    void triangle(const Triangles& t, const std::vector<Point2>& at, uint32_t i0, uint32_t i1,
                  uint32_t i2) {
        const Point2 a = at[i0], b = at[i1], c = at[i2];
        const float area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (area == 0 || !std::isfinite(area))
            return;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a[0], b[0], c[0]}))));
        const int x1 =
            std::min(size_ - 1, static_cast<int>(std::ceil(std::max({a[0], b[0], c[0]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a[1], b[1], c[1]}))));
        const int y1 =
            std::min(size_ - 1, static_cast<int>(std::ceil(std::max({a[1], b[1], c[1]}))));
        // The edge functions of the point centres, which change by a fixed
        // step from point to point; a point is inside when all three have
        // the triangle's own sign.
        const float sign = area > 0 ? 1.0f : -1.0f;
        auto edge = [&](const Point2& p, const Point2& q, float x, float y) {
            return sign * ((p[0] - x) * (q[1] - y) - (p[1] - y) * (q[0] - x));
        };
        const float step0 = -sign * (c[1] - b[1]), step1 = -sign * (a[1] - c[1]);
        const float step2 = -sign * (b[1] - a[1]);
        for (int y = y0; y <= y1; ++y) {
            const float py = y + 0.5f;
            float e0 = edge(b, c, x0 + 0.5f, py);
            float e1 = edge(c, a, x0 + 0.5f, py);
            float e2 = edge(a, b, x0 + 0.5f, py);
            uint8_t* row = covered_.data() + std::size_t(y) * size_;
            for (int x = x0; x <= x1; ++x, e0 += step0, e1 += step1, e2 += step2) {
                if (e0 < 0 || e1 < 0 || e2 < 0 || row[x])
                    continue;
                if (t.alpha && !t.uv.empty()) {
                    const float w0 = e0 / (sign * area), w1 = e1 / (sign * area);
                    const float w2 = 1 - w0 - w1;
                    const float u = w0 * t.uv[i0][0] + w1 * t.uv[i1][0] + w2 * t.uv[i2][0];
                    const float v = w0 * t.uv[i0][1] + w1 * t.uv[i1][1] + w2 * t.uv[i2][1];
                    // glTF's V runs down the picture, from its first row.
                    const int tx =
                        std::clamp(static_cast<int>(u * t.alpha->width), 0, t.alpha->width - 1);
                    const int ty =
                        std::clamp(static_cast<int>(v * t.alpha->height), 0, t.alpha->height - 1);
                    if (t.alpha->pixel(tx, ty)[3] < 128)
                        continue;
                }
                row[x] = 1;
            }
        }
    }

    View view_;
    int size_;
    std::vector<uint8_t> covered_;
    Point3 right_{};
    Point3 up_{};
};

// How one outline stands against another, pixel by pixel.
struct OutlineMatch {
    double coverage = 0;  // the summed coverage, against the other's
    double mismatch = 0;  // the summed difference of every pixel, against the other's coverage
};

inline OutlineMatch compareOutlines(const std::vector<float>& got, const std::vector<float>& want) {
    double sum_got = 0, sum_want = 0, diff = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        sum_got += got[i];
        sum_want += want[i];
        diff += std::fabs(got[i] - want[i]);
    }
    return {sum_want > 0 ? sum_got / sum_want : 1, sum_want > 0 ? diff / sum_want : 0};
}

}  // namespace vimble::test
