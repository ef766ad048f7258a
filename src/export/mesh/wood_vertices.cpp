#include "export/mesh/wood_vertices.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "export/mesh/branch_walk.h"
#include "grow/geometry.h"
#include "tree/error.h"
#include "tree/numeric.h"

namespace vimble {

namespace {

// cos(pi / 2) and cos(3 pi / 2) of the doubles nearest those angles, as
// VectorAngle returns them.
constexpr double kCosHalfPi = 6.123233995736766e-17;
constexpr double kCosThreeHalfPi = -1.8369701987210297e-16;

// The turn that lays a ring into the plane across a segment with direction
// alpha and inclination beta (SegmentAngles): Rz(alpha) * Ry(beta) *
// Rz(-alpha), the turn RingPoint makes, worked out once per segment instead
// of once per corner.
struct RingFrame {
    double xx, xy, yx, yy, zx, zy;  // (a, b, 0) -> (xx a + xy b, yx a + yy b, zx a + zy b)

    explicit RingFrame(const TSegment& g) {
        // The cosines and sines of alpha and beta straight from the segment's
        // direction, without the angles. Where SegmentAngles falls back to
        // pi / 2 (a vertical segment's direction, a level one's inclination,
        // both for a segment of no length) they are those of pi / 2.
        const double dx = g.EndPoint.X - g.StartPoint.X;
        const double dy = g.EndPoint.Y - g.StartPoint.Y;
        const double dz = g.EndPoint.Z - g.StartPoint.Z;
        double h = std::sqrt(dx * dx + dy * dy);
        double len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The squares of very small or very large components underflow or
        // overflow (a tiny angle noise leaves dx and dy near 1e-160 beside a
        // normal dz); hypot scales. Everywhere else the plain sums stay, so
        // ordinary trees keep their bytes.
        const bool squares_fail =
            (h < 1e-150 && (dx != 0 || dy != 0)) || !(len < 1e150) || (len < 1e-150 && dz != 0);
        if (squares_fail) {
            h = std::hypot(dx, dy);
            len = std::hypot(h, dz);
        }
        const double ca = dx == 0 ? (dy < 0 ? kCosThreeHalfPi : kCosHalfPi) : dx / h;
        const double sa = dx == 0 ? (dy < 0 ? -1.0 : 1.0) : dy / h;
        const double cb = dz == 0 ? kCosHalfPi : dz / len;
        const double sb = dz == 0 ? 1.0 : h / len;
        // Rz(-alpha) gives u = a ca + b sa, v = -a sa + b ca; Ry(beta) tilts
        // u into (u cb, -u sb); Rz(alpha) turns (u cb, v) back.
        xx = cb * ca * ca + sa * sa;
        xy = cb * ca * sa - sa * ca;
        yx = cb * ca * sa - ca * sa;
        yy = cb * sa * sa + ca * ca;
        zx = -sb * ca;
        zy = -sb * sa;
    }

    TPoint3D corner(const TPoint3D& c, double a, double b) const {
        return {c.X + xx * a + xy * b, c.Y + yx * a + yy * b, c.Z + zx * a + zy * b};
    }
};

// Whether every corner of the segment's ring is a finite number: the frame's
// coefficients are at most 1 each, so a corner lies within twice the radius
// of the ring's centre.
bool ringIsFinite(const TSegment& g, double radius) {
    const double dx = g.EndPoint.X - g.StartPoint.X;
    const double dy = g.EndPoint.Y - g.StartPoint.Y;
    const double dz = g.EndPoint.Z - g.StartPoint.Z;
    const double reach = std::fmax(std::fabs(g.EndPoint.X),
                                   std::fmax(std::fabs(g.EndPoint.Y), std::fabs(g.EndPoint.Z))) +
                         2 * radius;
    return std::isfinite(dx) && std::isfinite(dy) && std::isfinite(dz) && std::isfinite(reach);
}

}  // namespace

void WriteWoodVertices(const SegmentList& segments, const LevelList& levels, Random& rnd,
                       VertexSink& sink, const BranchStartHook& OnBranchStart) {
    // The corner angles 2 pi i / s of the current branch; s fits 8 bits.
    std::array<double, std::numeric_limits<int8_t>::max()> cos_theta{};
    std::array<double, std::numeric_limits<int8_t>::max()> sin_theta{};
    const TLevel* level = nullptr;
    int s = 0;
    for (std::size_t i = kFirstMeshedSegment; i < segments.size(); ++i) {
        const TSegment& g = segments[i];
        if (startsBranch(segments, i)) {
            level = &branchLevel(levels, g);
            s = sideCount(*level);
            for (int k = 0; k < s; ++k) {
                const double theta = 2 * std::numbers::pi * k / s;
                cos_theta[static_cast<std::size_t>(k)] = std::cos(theta);
                sin_theta[static_cast<std::size_t>(k)] = std::sin(theta);
            }
            if (OnBranchStart)
                OnBranchStart(i, *level);
        }
        if (s == 0)
            continue;
        // No model can place a corner that is not a number: say which
        // settings made it here rather than fail later on the row's text.
        if (!ringIsFinite(g, std::fabs(g.Diameter) + std::fabs(level->DiameterNoise) / 100))
            throw levelError(levels.clampIndex(g.Level) + 1,
                             "a ring corner is not a finite number (segment end " +
                                 formatGeneral(g.EndPoint.X) + ", " + formatGeneral(g.EndPoint.Y) +
                                 ", " + formatGeneral(g.EndPoint.Z) + ", diameter " +
                                 formatGeneral(g.Diameter) + ", DiameterNoise " +
                                 formatGeneral(level->DiameterNoise) + ")",
                             kInvalidFloatingPoint);
        const RingFrame frame(g);
        for (std::size_t k = 0; k < static_cast<std::size_t>(s); ++k) {
            // The noise is an absolute offset of at most DiameterNoise / 100
            // model units; the ring radius is the Diameter value itself.
            const double r = g.Diameter + (rnd.next() - 0.5) * level->DiameterNoise / 50;
            sink.vertex(frame.corner(g.EndPoint, r * cos_theta[k], r * sin_theta[k]));
        }
    }
}

}  // namespace vimble
