#include "export/mesh/wood_texture.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace vimble {

namespace {

// The girth of a ring as its flat sides measure it, which is what a texel
// of the picture is stretched over; the floor keeps a tip of no radius
// from stretching V without end.
double ringGirth(double radius, int sides, double floor_radius) {
    const double r = std::max(std::fabs(radius), floor_radius);
    return sides * 2 * r * std::sin(std::numbers::pi / sides);
}

TPoint3D minus(const TPoint3D& a, const TPoint3D& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
double dot(const TPoint3D& a, const TPoint3D& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
TPoint3D cross(const TPoint3D& a, const TPoint3D& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

// Planar coordinates of one cap: the ring projected on its own plane, seen
// from outside (along -normal), with the picture's right along the ring's
// first corner and its up a quarter turn on, so that (right, up, normal)
// turn as x, y, z do and nothing is mirrored.
TPoint3D capTexture(const WoodBranch& b, std::size_t ring, const TPoint3D& normal, double scale,
                    std::vector<TexCoord>& out) {
    out.clear();
    const auto sides = static_cast<std::size_t>(b.sides);
    const TPoint3D& centre = b.rings[ring].centre;
    // The first corner's direction, laid into the cap's plane.
    TPoint3D right = b.outward[ring * sides];
    const double along_normal = dot(right, normal);
    right = {right.X - along_normal * normal.X, right.Y - along_normal * normal.Y,
             right.Z - along_normal * normal.Z};
    const double length = std::sqrt(dot(right, right));
    if (!(length > 1e-12)) {
        // A ring lying across its cap cannot happen for a straight tube;
        // any direction in the plane serves.
        right = std::fabs(normal.X) < 0.9 ? TPoint3D{1, 0, 0} : TPoint3D{0, 1, 0};
        const double d = dot(right, normal);
        right = {right.X - d * normal.X, right.Y - d * normal.Y, right.Z - d * normal.Z};
    }
    const double right_length = std::sqrt(dot(right, right));
    right = {right.X / right_length, right.Y / right_length, right.Z / right_length};
    const TPoint3D up = cross(normal, right);
    for (std::size_t k = 0; k < sides; ++k) {
        const TPoint3D d = minus(b.corners[ring * sides + k], centre);
        out.push_back({0.5 + dot(d, right) * scale, 0.5 + dot(d, up) * scale});
    }
    return right;
}

TPoint3D unit(const TPoint3D& p) {
    const double length = std::sqrt(dot(p, p));
    return {p.X / length, p.Y / length, p.Z / length};
}

}  // namespace

void woodTextureOf(const WoodBranch& b, WoodTexture& out) {
    out.sides.clear();
    out.start_cap.clear();
    out.end_cap.clear();
    out.wraps = 1;
    if (b.sides <= 0 || b.rings.empty())
        return;
    assert(b.rings.size() == static_cast<std::size_t>(b.segment_count));
    assert(b.corners.size() == b.rings.size() * static_cast<std::size_t>(b.sides));
    const int s = b.sides;
    double thickest = 0;
    for (const RingFrame& r : b.rings)
        thickest = std::max(thickest, std::fabs(r.radius));
    const double floor_radius = std::max(thickest * 1e-3, 1e-9);
    // A whole number of wraps at the branch's thickest ring, at least one.
    const double widest = ringGirth(thickest, s, floor_radius);
    out.wraps = std::max(1, static_cast<int>(std::lround(widest / kBarkTileWidth)));
    const double wraps = out.wraps;

    out.sides.reserve(b.rings.size() * static_cast<std::size_t>(s + 1));
    double v = 0;
    for (std::size_t r = 0; r < b.rings.size(); ++r) {
        if (r > 0) {
            // The slant of the tube between two rings (the segment's length
            // with the change of radius), at the mean of their girths: the
            // texels are square halfway along it. A tube that narrows to a
            // point cannot keep them square to its tip.
            const RingFrame& a = b.rings[r - 1];
            const RingFrame& c = b.rings[r];
            const double step = std::hypot(c.along - a.along, c.radius - a.radius);
            const double girth =
                0.5 * (ringGirth(a.radius, s, floor_radius) + ringGirth(c.radius, s, floor_radius));
            v += step * wraps / girth;
        }
        for (int i = 0; i <= s; ++i)
            out.sides.push_back({wraps * i / s, v});
    }
    // The caps at the scale of the sides next to them.
    const double start_scale = wraps / ringGirth(b.rings.front().radius, s, floor_radius);
    const double end_scale = wraps / ringGirth(b.rings.back().radius, s, floor_radius);
    out.start_cap_tangent = capTexture(b, 0, b.start_normal, start_scale, out.start_cap);
    out.end_cap_tangent = capTexture(b, b.rings.size() - 1, b.end_normal, end_scale, out.end_cap);
}

TPoint3D ringTangentOf(const WoodBranch& b, std::size_t corner, const TPoint3D& fallback) {
    assert(b.sides > 0);
    return ringTangentOf(b, corner / static_cast<std::size_t>(b.sides), corner, fallback);
}

TPoint3D ringTangentOf(const WoodBranch& b, std::size_t ring, std::size_t corner,
                       const TPoint3D& fallback) {
    assert(b.sides > 0 && corner < b.corners.size());
    assert(ring == corner / static_cast<std::size_t>(b.sides));
    const TPoint3D round = cross(b.rings[ring].axis, b.outward[corner]);
    return dot(round, round) > 1e-24 ? unit(round) : fallback;
}

}  // namespace vimble
