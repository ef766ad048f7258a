#pragma once
// Small routines shared by growth and export. Angles are radians. Two
// conventions for the direction phi exist and are not each other's inverse:
// SegmentAngles and RingPoint measure it from +X toward +Y, OffsetPoint from
// +Y toward +X. Grown trees take their shapes from exactly this pairing.

#include "grow/segment.h"
#include "tree/profile.h"
#include "tree/random.h"

namespace vimble {

struct Angles {
    double phi = 0;    // direction in the X-Y plane
    double theta = 0;  // inclination from +Z
};

void ProfileSum(TProfile& profile);
// A position in [lo, hi] drawn with the profile as a histogram (two draws).
// The profile's sum is recomputed from its values, never read from the word.
double RandomProfilePosition(const TProfile& profile, double lo, double hi, Random& rnd);
// The same with the sum of the profile's values already at hand.
double RandomProfilePosition(const TProfile& profile, int32_t value_sum, double lo, double hi,
                             Random& rnd);
int32_t profileValueSum(const TProfile& profile);
double Distance(const TPoint3D& a, const TPoint3D& b);
// Angle of the plane vector (a, b), in (-pi/2, 3pi/2].
double VectorAngle(double a, double b);
Angles SegmentAngles(const TPoint3D& p1, const TPoint3D& p2);
TPoint3D OffsetPoint(const TPoint3D& p, double d, double phi, double theta);
TPoint3D RingPoint(const TPoint3D& c, double a, double r, double phi, double theta);
// RingPoint given the cosine and sine of theta, for callers that hold them
// already: the same point to the last bit.
TPoint3D RingPoint(const TPoint3D& c, double a, double r, double phi, double theta_cos,
                   double theta_sin);

}  // namespace vimble
