#include "grow/geometry.h"

#include <cassert>
#include <cmath>
#include <numbers>

#include "tree/numeric.h"

namespace vimble {

int32_t profileValueSum(const TProfile& profile) {
    int32_t sum = 0;
    for (uint8_t v : profile.values)
        sum += v;
    return sum;
}

void ProfileSum(TProfile& profile) {
    // At most 100 * 255, so the 16-bit word always holds it.
    profile.sum = static_cast<int16_t>(profileValueSum(profile));
}

double RandomProfilePosition(const TProfile& profile, double lo, double hi, Random& rnd) {
    return RandomProfilePosition(profile, profileValueSum(profile), lo, hi, rnd);
}

double RandomProfilePosition(const TProfile& profile, int32_t total, double lo, double hi,
                             Random& rnd) {
    assert(total == profileValueSum(profile));
    const double r1 = rnd.next();
    // r1 is below 1 and the total at most 100 * 255, so the rounded product
    // is a small whole number, exact as a double, whose conversion is cheap.
    const auto target = static_cast<int64_t>(
        static_cast<double>(roundHalfEven(static_cast<long double>(r1) * total)));
    int i = 0;
    int64_t acc = 0;
    while (acc < target && i <= kProfileCells - 1) {
        acc += profile.values[i];
        ++i;
    }
    if (i > 0)
        --i;
    const double r2 = rnd.next();
    // The divisor is 99, not 100: cells 0..98 spread over [lo, hi) and a
    // draw in cell 99 lands on hi.
    const double result = lo + (i + r2) / 99 * (hi - lo);
    return result > hi ? hi : result;
}

double Distance(const TPoint3D& a, const TPoint3D& b) {
    const double dx = a.X - b.X;
    const double dy = a.Y - b.Y;
    const double dz = a.Z - b.Z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Beyond about 1e154 the squares overflow, below 1e-154 they underflow;
    // hypot scales there. Ordinary lengths keep the plain sum.
    if (!(d < 1e150) || (d < 1e-150 && (dx != 0 || dy != 0 || dz != 0)))
        return std::hypot(std::hypot(dx, dy), dz);
    return d;
}

double VectorAngle(double a, double b) {
    double angle = a == 0 ? std::numbers::pi / 2 : std::atan(b / a);
    if (a < 0 || (a == 0 && b < 0))
        angle += std::numbers::pi;
    return angle;
}

Angles SegmentAngles(const TPoint3D& p1, const TPoint3D& p2) {
    const double dx = p2.X - p1.X;
    const double dy = p2.Y - p1.Y;
    const double dz = p2.Z - p1.Z;
    return {VectorAngle(dx, dy), VectorAngle(dz, std::sqrt(dx * dx + dy * dy))};
}

TPoint3D OffsetPoint(const TPoint3D& p, double d, double phi, double theta) {
    const double sin_theta = std::sin(theta);
    return {p.X + d * sin_theta * std::sin(phi), p.Y + d * sin_theta * std::cos(phi),
            p.Z + d * std::cos(theta)};
}

TPoint3D RingPoint(const TPoint3D& c, double a, double r, double phi, double theta) {
    return RingPoint(c, a, r, phi, std::cos(theta), std::sin(theta));
}

TPoint3D RingPoint(const TPoint3D& c, double a, double r, double phi, double theta_cos,
                   double theta_sin) {
    const double u = r * std::cos(a - phi);
    const double v = r * std::sin(a - phi);
    const double w = -u * theta_sin;
    const double u2 = u * theta_cos;
    const double h = std::sqrt(u2 * u2 + v * v);
    const double alpha = VectorAngle(u2, v) + phi;
    return {c.X + h * std::cos(alpha), c.Y + h * std::sin(alpha), c.Z + w};
}

}  // namespace vimble
