/*
 * Cuts a leaf outline into triangles given as corner numbers. The sign of the outline's area tells
 * which way it runs, and multiplying each turn by that sign lets one test serve clockwise and
 * anticlockwise outlines. If no corner turns inwards the result is a fan; otherwise ears are cut
 * off one at a time until three corners remain.
 */
#include "export/mesh/outline_triangles.h"

#include <cassert>
#include <cstddef>

namespace vimble {

namespace {

double cross2(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

struct Outline {
    const TLeafShape& shape;
    int n;
    double x(int i) const { return static_cast<double>(shape.X[static_cast<std::size_t>(i)]); }
    double y(int i) const { return static_cast<double>(shape.Y[static_cast<std::size_t>(i)]); }
    // Twice the signed area: positive when the corners run anticlockwise.
    double twiceArea() const {
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            // A unit square run anticlockwise from the origin adds 0 + 1 + 1 + 0 = 2.
            sum += cross2(x(i), y(i), x(j), y(j));
        }
        return sum;
    }
    // How corner b turns between a and c, in the outline's own sense:
    // positive for a corner that bends outwards.
    double turnAt(int a, int b, int c, double sense) const {
        return sense * cross2(x(b) - x(a), y(b) - y(a), x(c) - x(b), y(c) - y(b));
    }
};

std::vector<OutlineTriangle> fan(int n) {
    std::vector<OutlineTriangle> triangles;
    for (int j = 1; j + 1 < n; ++j)
        triangles.push_back({0, j, j + 1});
    return triangles;
}

}  // namespace

bool isFanOutline(const TLeafShape& shape) {
    const Outline o{shape, shape.LastPoint + 1};
    if (o.n < 4)
        return true;  // nothing or one triangle
    const double area = o.twiceArea();
    if (area == 0)
        return true;
    const double sense = area > 0 ? 1 : -1;
    // A straight corner turns by 0 and does not rule out the fan.
    for (int i = 0; i < o.n; ++i)
        if (o.turnAt((i + o.n - 1) % o.n, i, (i + 1) % o.n, sense) < 0)
            return false;
    return true;
}

std::vector<OutlineTriangle> outlineTriangles(const TLeafShape& shape) {
    assert(shape.LastPoint < kLeafSlots);
    const Outline o{shape, shape.LastPoint + 1};
    if (isFanOutline(shape))
        return fan(o.n);
    // The area is not 0 here, or isFanOutline would have returned true.
    const double sense = o.twiceArea() > 0 ? 1 : -1;

    std::vector<OutlineTriangle> triangles;
    std::vector<int> open;
    for (int i = 0; i < o.n; ++i)
        open.push_back(i);
    const auto inside = [&](int p, int a, int b, int c) {
        const double d1 =
            sense * cross2(o.x(b) - o.x(a), o.y(b) - o.y(a), o.x(p) - o.x(a), o.y(p) - o.y(a));
        const double d2 =
            sense * cross2(o.x(c) - o.x(b), o.y(c) - o.y(b), o.x(p) - o.x(b), o.y(p) - o.y(b));
        const double d3 =
            sense * cross2(o.x(a) - o.x(c), o.y(a) - o.y(c), o.x(p) - o.x(c), o.y(p) - o.y(c));
        // A point on an edge counts as inside, so a corner that only touches the triangle still
        // blocks the cut.
        return d1 >= 0 && d2 >= 0 && d3 >= 0;
    };
    while (open.size() > 3) {
        const std::size_t m = open.size();
        bool clipped = false;
        for (std::size_t k = 0; k < m && !clipped; ++k) {
            const int a = open[(k + m - 1) % m];
            const int b = open[k];
            const int c = open[(k + 1) % m];
            // Straight corners are passed over too, as their triangle would have no area.
            if (o.turnAt(a, b, c, sense) <= 0)
                continue;  // not a corner that bends outwards
            bool empty = true;
            for (int p : open)
                if (p != a && p != b && p != c && inside(p, a, b, c))
                    empty = false;
            if (!empty)
                continue;
            triangles.push_back({a, b, c});
            // Erasing keeps the other corners in outline order, so neighbours in the list are the
            // right ones for the next pass.
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
            clipped = true;
        }
        if (!clipped) {
            // Each cut removes one corner and adds one triangle, so the total stays n - 2: six
            // corners after one cut leave five, whose fan adds three to make four.
            for (std::size_t k = 1; k + 1 < open.size(); ++k)
                triangles.push_back({open[0], open[k], open[k + 1]});
            return triangles;
        }
    }
    triangles.push_back({open[0], open[1], open[2]});
    return triangles;
}

}  // namespace vimble
