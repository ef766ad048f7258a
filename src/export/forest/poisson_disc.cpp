#include "export/forest/poisson_disc.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <utility>

namespace vimble::forest {

namespace {

// Places a point tries around one already placed, as Bridson has it, and
// the most drawn for them, those off the area counted.
constexpr int kTriesAround = 30;
constexpr int kDrawsAround = 30 * 64;
// Darts thrown per point wanted before the sampling gives up: far more than
// a forest at a sixth of the densest packing needs.
constexpr int64_t kDartsPerPoint = 1000;

// The most points of spacing `r` any rectangle W x D holds: discs of
// radius r/2 round them fit in (W + r) x (D + r) and cover at most
// pi / (2 sqrt 3) of it, the hexagonal packing.
double packingBound(double width, double depth, double r) {
    return 2 / std::numbers::sqrt3 * (width / r + 1) * (depth / r + 1);
}

// Up to a sixth of that, darts land often until the last: randomly thrown
// discs jam at about 0.55 of the area they could cover.
constexpr double kDartShare = 1.0 / 6;

// The largest float not beyond `v`: the edge of the area as points in
// floats can reach it without leaving it.
double floatWithin(double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) > v)
        f = std::nextafter(f, 0.0f);
    return static_cast<double>(f);
}

struct Area {
    double half_width;
    double half_depth;
    double spacing;

    bool inside(const GroundPoint& p) const {
        return std::fabs(double{p.x}) <= half_width && std::fabs(double{p.z}) <= half_depth;
    }
    bool apart(const GroundPoint& a, const GroundPoint& b) const {
        const double dx = double{a.x} - double{b.x};
        const double dz = double{a.z} - double{b.z};
        return dx * dx + dz * dz >= spacing * spacing;
    }
    GroundPoint uniform(Random& rnd) const {
        const double x = -half_width + 2 * half_width * rnd.next();
        const double z = -half_depth + 2 * half_depth * rnd.next();
        return {static_cast<float>(x), static_cast<float>(z)};
    }
};

void shuffle(std::vector<GroundPoint>& points, Random& rnd) {
    for (std::size_t i = points.size(); i > 1; --i) {
        const auto j = static_cast<std::size_t>(rnd.next() * static_cast<double>(i));
        std::swap(points[i - 1], points[std::min(j, i - 1)]);
    }
}

std::vector<GroundPoint> darts(const Area& area, int64_t wanted, Random& rnd) {
    // Cells a spacing wide: a point's neighbours closer than the spacing lie
    // in its cell and the eight round it.
    const double cell = area.spacing;
    const auto key = [&](int64_t i, int64_t j) { return i * (int64_t{1} << 32) + j; };
    const auto cellOf = [&](float v, double half) {
        return static_cast<int64_t>(std::floor((double{v} + half) / cell));
    };
    std::unordered_map<int64_t, std::vector<std::size_t>> cells;
    std::vector<GroundPoint> points;
    for (int64_t dart = 0;
         dart < kDartsPerPoint * wanted && static_cast<int64_t>(points.size()) < wanted; ++dart) {
        const GroundPoint p = area.uniform(rnd);
        if (!area.inside(p))
            continue;
        const int64_t ci = cellOf(p.x, area.half_width);
        const int64_t cj = cellOf(p.z, area.half_depth);
        bool free = true;
        for (int64_t i = ci - 1; i <= ci + 1 && free; ++i)
            for (int64_t j = cj - 1; j <= cj + 1 && free; ++j) {
                const auto it = cells.find(key(i, j));
                if (it == cells.end())
                    continue;
                for (const std::size_t q : it->second)
                    if (!area.apart(p, points[q])) {
                        free = false;
                        break;
                    }
            }
        if (!free)
            continue;
        cells[key(ci, cj)].push_back(points.size());
        points.push_back(p);
    }
    return points;
}

std::vector<GroundPoint> bridson(const Area& area, Random& rnd) {
    // Cells whose diagonal is the spacing hold one point at most; the
    // neighbours closer than the spacing lie within two cells.
    const double cell = area.spacing / std::numbers::sqrt2;
    const auto columns = static_cast<int64_t>(std::ceil(2 * area.half_width / cell)) + 1;
    const auto rows = static_cast<int64_t>(std::ceil(2 * area.half_depth / cell)) + 1;
    std::vector<int32_t> grid(static_cast<std::size_t>(columns * rows), -1);
    const auto cellAt = [&](const GroundPoint& p) {
        const auto i = static_cast<int64_t>((double{p.x} + area.half_width) / cell);
        const auto j = static_cast<int64_t>((double{p.z} + area.half_depth) / cell);
        return std::pair{std::min(i, columns - 1), std::min(j, rows - 1)};
    };
    std::vector<GroundPoint> points;
    std::vector<std::size_t> active;
    const auto fits = [&](const GroundPoint& p) {
        if (!area.inside(p))
            return false;
        const auto [ci, cj] = cellAt(p);
        for (int64_t i = std::max<int64_t>(ci - 2, 0); i <= std::min(ci + 2, columns - 1); ++i)
            for (int64_t j = std::max<int64_t>(cj - 2, 0); j <= std::min(cj + 2, rows - 1); ++j) {
                const int32_t q = grid[static_cast<std::size_t>(j * columns + i)];
                if (q >= 0 && !area.apart(p, points[static_cast<std::size_t>(q)]))
                    return false;
            }
        return true;
    };
    const auto place = [&](const GroundPoint& p) {
        const auto [ci, cj] = cellAt(p);
        grid[static_cast<std::size_t>(cj * columns + ci)] = static_cast<int32_t>(points.size());
        active.push_back(points.size());
        points.push_back(p);
    };
    place(area.uniform(rnd));
    while (!active.empty()) {
        const auto pick =
            std::min(static_cast<std::size_t>(rnd.next() * static_cast<double>(active.size())),
                     active.size() - 1);
        const GroundPoint from = points[active[pick]];
        bool placed = false;
        // A place off the area is no try: in a strip narrower than the
        // spacing most are, and the row would end long before the strip.
        for (int t = 0, drawn = 0; t < kTriesAround && drawn < kDrawsAround && !placed; ++drawn) {
            const double angle = 2 * std::numbers::pi * rnd.next();
            const double distance = area.spacing * (1 + rnd.next());
            const GroundPoint p{static_cast<float>(from.x + distance * std::cos(angle)),
                                static_cast<float>(from.z + distance * std::sin(angle))};
            if (!area.inside(p))
                continue;
            ++t;
            if (fits(p)) {
                place(p);
                placed = true;
            }
        }
        if (!placed) {
            active[pick] = active.back();
            active.pop_back();
        }
    }
    return points;
}

}  // namespace

std::vector<GroundPoint> poissonDisc(double width, double depth, double spacing, int64_t wanted,
                                     Random& rnd) {
    assert(width > 0 && depth > 0 && width <= kMaxSide && depth <= kMaxSide);
    assert(spacing >= kMinSpacing && wanted > 0);
    const Area area{floatWithin(width / 2), floatWithin(depth / 2), spacing};
    std::vector<GroundPoint> points;
    if (static_cast<double>(wanted) <= kDartShare * packingBound(width, depth, spacing)) {
        points = darts(area, wanted, rnd);
    } else {
        // Beyond a sixth of the packing the grid has at most about twenty
        // cells for every point wanted.
        points = bridson(area, rnd);
    }
    shuffle(points, rnd);
    return points;
}

}  // namespace vimble::forest
