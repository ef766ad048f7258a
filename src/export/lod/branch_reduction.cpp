#include "export/lod/branch_reduction.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

#include "export/mesh/branch_walk.h"

namespace vimble {

namespace {

// The rules' errors, in pixels.
constexpr double kThickestFolded = 4;  // no branch thicker than this is folded
constexpr double kSideError = 0.5;     // flat faces against the round tube
constexpr double kRingError = 0.5;     // a straight tube against the rings left out
constexpr double kCapRadius = 1.0;     // a cap narrower than twice this is left out

TPoint3D lerp(const TPoint3D& a, const TPoint3D& b, double t) {
    return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t};
}

double distance(const TPoint3D& a, const TPoint3D& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y, a.Z - b.Z);
}

// The fewest sides whose faces stay within `error` of a ring of `radius`.
int sidesFor(int full_sides, double radius, double error) {
    if (full_sides < 3)
        return full_sides;
    int s = 3;
    while (s < full_sides && radius * (1 - std::cos(std::numbers::pi / s)) > error)
        ++s;
    return s;
}

// The rings of one branch that a tapering tube between the kept ones would
// miss by more than `error`, found by splitting at the worst ring until
// every left-out ring is close (Douglas and Peucker's rule, with the radius
// counted beside the centre).
void keptRings(const SegmentList& segments, const std::vector<double>& radius, const LodBranch& b,
               double error, std::vector<uint32_t>& kept, std::vector<double>& along,
               std::vector<std::pair<uint32_t, uint32_t>>& spans) {
    const auto n = static_cast<uint32_t>(b.end_segment - b.first_segment);
    kept.clear();
    along.assign(n, 0);
    for (uint32_t o = 1; o < n; ++o)
        along[o] = along[o - 1] + segmentLength(segments[b.first_segment + o]);
    std::vector<char> keep(n, 0);
    keep[0] = 1;
    keep[n - 1] = 1;
    spans.clear();
    if (n > 2)
        spans.push_back({0, n - 1});
    while (!spans.empty()) {
        const auto [a, z] = spans.back();
        spans.pop_back();
        const TSegment& ga = segments[b.first_segment + a];
        const TSegment& gz = segments[b.first_segment + z];
        const double ra = radius[b.first_segment + a];
        const double rz = radius[b.first_segment + z];
        const double run = along[z] - along[a];
        double worst = 0;
        uint32_t worst_at = a;
        for (uint32_t o = a + 1; o < z; ++o) {
            const double t = run > 0 ? (along[o] - along[a]) / run : 0.5;
            const TSegment& g = segments[b.first_segment + o];
            const double miss = distance(g.EndPoint, lerp(ga.EndPoint, gz.EndPoint, t)) +
                                std::fabs(radius[b.first_segment + o] - (ra + (rz - ra) * t));
            if (miss > worst) {
                worst = miss;
                worst_at = o;
            }
        }
        if (worst > error) {
            keep[worst_at] = 1;
            if (worst_at - a > 1)
                spans.push_back({a, worst_at});
            if (z - worst_at > 1)
                spans.push_back({worst_at, z});
        }
    }
    for (uint32_t o = 0; o < n; ++o)
        if (keep[o])
            kept.push_back(o);
}

// The unit direction of a segment, as its ring is laid across it; `before`
// for a segment of no length.
TPoint3D axisOf(const TSegment& g, const TPoint3D& before) {
    const TPoint3D d{g.EndPoint.X - g.StartPoint.X, g.EndPoint.Y - g.StartPoint.Y,
                     g.EndPoint.Z - g.StartPoint.Z};
    const double length = std::hypot(d.X, d.Y, d.Z);
    if (!(length > 1e-150) || !std::isfinite(length))
        return before;
    return {d.X / length, d.Y / length, d.Z / length};
}

// The ring's first and second directions: +X and +Y turned the shortest way
// from +Z onto the ring's axis, as the full model lays its rings.
std::pair<TPoint3D, TPoint3D> ringFrame(const TPoint3D& d) {
    if (d.Z < -1 + 1e-12)
        return {{1, 0, 0}, {0, -1, 0}};  // straight down: half a turn about X
    const double k = 1 / (1 + d.Z);
    return {{1 - d.X * d.X * k, -d.X * d.Y * k, -d.X}, {-d.X * d.Y * k, 1 - d.Y * d.Y * k, -d.Y}};
}

// The radius at which `sides` flat sides show a tube as wide on average as
// the full model's `full_sides` do at `radius` (the mean width of a convex
// polygon is its perimeter over pi).
double widenedRadius(double radius, int sides, int full_sides) {
    if (sides >= full_sides || sides < 3)
        return radius;
    auto perimeter = [](int s) { return s * std::sin(std::numbers::pi / s); };
    return radius * perimeter(full_sides) / perimeter(sides);
}

}  // namespace

int64_t BranchPlan::triangles() const {
    if (folded || sides < 2 || rings.empty())
        return 0;
    int64_t n = 2 * static_cast<int64_t>(sides) * static_cast<int64_t>(rings.size() - 1);
    if (sides >= 3)
        n += (start_cap ? sides - 2 : 0) + (end_cap ? sides - 2 : 0);
    return n;
}

void planBranches(const SegmentList& segments, const LodSkeleton& skeleton, double pixel,
                  double fold_area, std::vector<BranchPlan>& plans) {
    plans.resize(skeleton.branches.size());
    std::vector<double> along;
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (std::size_t i = 0; i < skeleton.branches.size(); ++i) {
        const LodBranch& b = skeleton.branches[i];
        BranchPlan& plan = plans[i];
        plan.rings.clear();
        const bool parent_folded =
            b.parent >= 0 && plans[static_cast<std::size_t>(b.parent)].folded;
        const double width = 2 * b.thickest / pixel;
        plan.folded = b.parent >= 0 &&
                      (parent_folded || (width <= kThickestFolded &&
                                         width * std::max(b.length / pixel, 1.0) < fold_area));
        plan.sides = sidesFor(b.sides, b.thickest, kSideError * pixel);
        plan.start_cap = plan.end_cap = false;
        if (plan.folded || plan.sides <= 0)
            continue;
        keptRings(segments, skeleton.radius, b, kRingError * pixel, plan.rings, along, spans);
        if (plan.sides >= 3) {
            plan.start_cap = skeleton.radius[b.first_segment] > kCapRadius * pixel;
            plan.end_cap = skeleton.radius[b.end_segment - 1] > kCapRadius * pixel;
        }
    }
}

double foldEverythingArea(const LodSkeleton& skeleton, double pixel) {
    double most = 0;
    for (const LodBranch& b : skeleton.branches)
        most = std::max(most, 2 * b.thickest / pixel * std::max(b.length / pixel, 1.0));
    return 2 * most + 1;
}

int64_t woodTriangles(const std::vector<BranchPlan>& plans) {
    int64_t n = 0;
    for (const BranchPlan& p : plans)
        n += p.triangles();
    return n;
}

bool planWithinBudget(const SegmentList& segments, const LodSkeleton& skeleton, double pixel,
                      int64_t budget, int search_steps, std::vector<BranchPlan>& plans) {
    planBranches(segments, skeleton, pixel, 0, plans);
    if (woodTriangles(plans) <= budget)
        return true;
    double fits = foldEverythingArea(skeleton, pixel);
    planBranches(segments, skeleton, pixel, fits, plans);
    if (woodTriangles(plans) > budget)
        return false;
    double fails = fits * 1e-9;
    for (int i = 0; i < search_steps; ++i) {
        const double area = std::sqrt(fails * fits);
        planBranches(segments, skeleton, pixel, area, plans);
        (woodTriangles(plans) <= budget ? fits : fails) = area;
    }
    planBranches(segments, skeleton, pixel, fits, plans);
    return true;
}

void reducedBranch(const SegmentList& segments, const LodSkeleton& skeleton, std::size_t branch,
                   const BranchPlan& plan, WoodBranch& out) {
    const LodBranch& b = skeleton.branches[branch];
    assert(!plan.folded && plan.sides > 0 && !plan.rings.empty());
    const int s = plan.sides;
    out.base = 0;
    out.sides = s;
    out.segment_count = static_cast<int64_t>(plan.rings.size());
    out.corners.clear();
    out.outward.clear();
    out.tex.clear();
    out.rings.clear();
    out.faces.clear();
    out.face_corners.clear();

    // The branch's own distances along it, as the full model measures them.
    double along = 0;
    std::size_t next = 0;
    TPoint3D axis{0, 0, 1};
    for (std::size_t o = 0; o < b.end_segment - b.first_segment; ++o) {
        const TSegment& g = segments[b.first_segment + o];
        if (o > 0)
            along += segmentLength(g);
        axis = axisOf(g, axis);
        if (o == 0)
            out.start_normal = {-axis.X, -axis.Y, -axis.Z};
        out.end_normal = axis;
        if (next >= plan.rings.size() || plan.rings[next] != o)
            continue;
        ++next;
        const double radius = widenedRadius(skeleton.radius[b.first_segment + o], s, b.sides);
        out.rings.push_back({g.EndPoint, axis, radius, along});
        const auto [u, v] = ringFrame(axis);
        for (int k = 0; k < s; ++k) {
            const double theta = 2 * std::numbers::pi * k / s;
            const double c = std::cos(theta);
            const double sn = std::sin(theta);
            const TPoint3D way{c * u.X + sn * v.X, c * u.Y + sn * v.Y, c * u.Z + sn * v.Z};
            out.outward.push_back(way);
            out.corners.push_back({g.EndPoint.X + radius * way.X, g.EndPoint.Y + radius * way.Y,
                                   g.EndPoint.Z + radius * way.Z});
        }
    }
    assert(next == plan.rings.size());
}

}  // namespace vimble
