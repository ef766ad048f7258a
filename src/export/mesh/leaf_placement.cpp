#include "export/mesh/leaf_placement.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "export/mesh/branch_walk.h"
#include "grow/geometry.h"
#include "tree/error.h"
#include "tree/numeric.h"
#include "tree/real48_rounding.h"

namespace vimble {

namespace {

constexpr double kPi = std::numbers::pi;

int leafNumberOf(const TLevel& level) {
    return std::max<int>(level.LeafNumber, 0);
}

// Profiles read along the branch are indexed by the segment's cell. The
// message counts cells from 1, as the profile editor shows them.
uint8_t cellAt(const TProfile& profile, int16_t position, int level_number) {
    if (position < 0 || position >= kProfileCells)
        throw levelError(level_number,
                         "a segment made at profile cell " + std::to_string(position + 1) +
                             ", outside 1.." + std::to_string(kProfileCells),
                         kRangeCheckError);
    return profile.values[static_cast<std::size_t>(position)];
}

// x held as a 6-byte real, as the leaf counters are; `what()` names it. The
// name is spelled only for a failure: the counters are stored for every
// segment of every leafy branch, and the walks that plan an export's runs
// take them all one after the other.
template <class What>
long double leafCounter(long double x, int level_number, const What& what) {
    if (std::isnan(x) || std::isinf(x))
        throw levelError(level_number, what() + " is " + formatGeneral(x), kInvalidFloatingPoint);
    if (!fitsReal48(x))
        throw levelError(level_number,
                         what() + " is " + formatGeneral(x) + ", beyond a 6-byte real",
                         kFloatingPointOverflow);
    return roundedToReal48(x);
}

// The integer part of x (|x| < 2^31), truncated toward zero. A long double
// cast or trunc() switches the x87 rounding mode twice, which stalls the
// unit, and the leaf counters take this for every segment of every leafy
// branch; a double truncates without that. The double may round x across
// an integer, which the comparison with x itself sets right.
int32_t truncated(long double x) {
    auto t = static_cast<int32_t>(static_cast<double>(x));
    if (x >= 0 ? t > x : t < x)
        t += x >= 0 ? -1 : 1;
    return t;
}

bool isFinite(const TPoint3D& p) {
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
}

const TLeafShape& trunkLeafShape(const LevelList& levels, const LeafShapes& shapes) {
    assert(!levels.empty());
    const int type = levels[0].LeafType;
    if (type < 0 || type >= kLeafTypeCount)
        throw levelError(1, "LeafType " + std::to_string(type) + " is none of the leaf types 0..9",
                         kRangeCheckError);
    const TLeafShape& shape = shapes[static_cast<std::size_t>(type)];
    if (shape.LastPoint >= kLeafSlots)
        throw levelError(1,
                         "leaf type " + std::to_string(type) + " has " +
                             std::to_string(shape.LastPoint + 1) + " points, more than 7",
                         kRangeCheckError);
    return shape;
}

}  // namespace

bool TreeHasLeaves(const LevelList& levels) {
    int32_t sum = 0;
    for (const TLevel& level : levels)
        sum = checkedAdd(sum, leafNumberOf(level));
    return sum != 0;
}

int LeafPointCount(const LevelList& levels, const LeafShapes& shapes) {
    return trunkLeafShape(levels, shapes).LastPoint + 1;
}

LeafPlacer::LeafPlacer(const SegmentList& segments, const LevelList& levels,
                       const LeafShapes& shapes, Random& rnd, VertexSink& spool)
    : segments_(segments),
      levels_(levels),
      rnd_(rnd),
      spool_(spool),
      shape_(trunkLeafShape(levels, shapes)) {}

// What every leaf of one segment shares: its size and tilt, and the sines
// and cosines of the segment's direction, worked out once per segment.
struct LeafPlacer::SegmentFrame {
    double size;
    double tau_cos, tau_sin;
    double alpha, beta;
    double alpha_cos, alpha_sin;
    double beta_cos, beta_sin;
    // The direction pi + alpha of the step along the segment.
    double step_cos, step_sin;
};

namespace {

// The leaf schedule of the branch that starts at `first_segment`: calls
// due(i, n) for every segment i of it, in order, with the n leaves that
// segment gets. It draws nothing: the leaves follow from the lengths and the
// level's profiles alone. Throws for a step or a counter that cannot be
// formed, in the segment where that happens.
template <class Due>
void forEachSegmentLeaves(const SegmentList& segments, const LevelList& levels,
                          std::size_t first_segment, const TLevel& level, const Due& due) {
    assert(first_segment >= kFirstMeshedSegment && first_segment < segments.size());
    // A level that asks for no leaves gets none, whatever its profiles say;
    // its leaf step would be 0 and nothing would be placed anyway, but an
    // all-zero LeafProfile must not turn that into a failed export.
    if (leafNumberOf(level) == 0)
        return;
    const int level_number = levels.clampIndex(segments[first_segment].Level) + 1;
    const int16_t branch = segments[first_segment].BranchNumber;
    std::size_t end = first_segment;
    double branch_length = 0;
    int32_t profile_sum = 0;
    for (; end < segments.size() && segments[end].BranchNumber == branch; ++end) {
        branch_length += segmentLength(segments[end]);
        profile_sum += cellAt(level.LeafProfile, segments[end].Position, level_number);
    }

    // A branch as long as its level's Length gets about LeafNumber leaves,
    // spread over its segments in proportion to LeafProfile. Both divisions
    // fail as the floating-point unit does: 0 / 0 is no number at all.
    const long double length = branch_length;
    if (level.Length == 0)
        throw levelError(
            level_number, "Length 0 gives the leaves no step along the branch",
            length == 0 || std::isnan(length) ? kInvalidFloatingPoint : kDivisionByZero);
    const long double share = length / level.Length;
    if (profile_sum == 0)
        throw levelError(level_number,
                         "LeafProfile is 0 at every cell of the branch's segments, which "
                         "leaves its leaves no place",
                         share == 0 || std::isnan(share) ? kInvalidFloatingPoint : kDivisionByZero);
    const long double k = leafCounter(
        leafNumberOf(level) * share / profile_sum, level_number,
        [length] { return "the leaf step of a branch of length " + formatGeneral(length); });

    long double acc = 0;
    int16_t placed = 0;
    for (std::size_t i = first_segment; i < end; ++i) {
        const TSegment& g = segments[i];
        acc =
            leafCounter(acc + k * cellAt(level.LeafProfile, g.Position, level_number), level_number,
                        [] { return std::string("the leaves due along a branch"); });
        const long double due_here = acc - placed;
        if (!(due_here > -32769.0L && due_here < 32768.0L))
            throw levelError(level_number,
                             "one segment is due " + formatGeneral(std::trunc(due_here)) +
                                 " leaves, beyond 16 bits",
                             kRangeCheckError);
        // A negative step (a negative Length) makes no leaves; it must not
        // lower the count, or the file would drop leaves of other branches.
        const auto n = static_cast<int16_t>(std::max(truncated(due_here), 0));
        if (placed + n > std::numeric_limits<int16_t>::max())
            throw levelError(level_number, "one branch is due more than 32767 leaves",
                             kRangeCheckError);
        placed = static_cast<int16_t>(placed + n);
        due(i, level_number, n);
    }
}

}  // namespace

int64_t ScheduleBranchLeaves(const SegmentList& segments, const LevelList& levels,
                             std::size_t first_segment, const TLevel& level,
                             std::vector<int16_t>& due) {
    // Every segment has its count, also those of a level without leaves.
    const std::size_t start = due.size();
    const int16_t branch = segments[first_segment].BranchNumber;
    for (std::size_t i = first_segment; i < segments.size() && segments[i].BranchNumber == branch;
         ++i)
        due.push_back(0);
    int64_t leaves = 0;
    forEachSegmentLeaves(segments, levels, first_segment, level,
                         [&](std::size_t i, int, int16_t n) {
                             due[start + (i - first_segment)] = n;
                             leaves += n;
                         });
    return leaves;
}

void LeafPlacer::PlaceBranchLeaves(std::size_t first_segment, const TLevel& level) {
    branchLeaves(first_segment, level, true, nullptr);
}

void LeafPlacer::SkipBranchLeaves(std::size_t first_segment, const TLevel& level) {
    branchLeaves(first_segment, level, false, nullptr);
}

void LeafPlacer::PlaceBranchLeaves(std::size_t first_segment, const TLevel& level,
                                   std::span<const int16_t> due) {
    branchLeaves(first_segment, level, true, due.empty() ? nullptr : &due);
}

void LeafPlacer::SkipBranchLeaves(std::size_t first_segment, const TLevel& level,
                                  std::span<const int16_t> due) {
    branchLeaves(first_segment, level, false, due.empty() ? nullptr : &due);
}

void LeafPlacer::branchLeaves(std::size_t first_segment, const TLevel& level, bool make,
                              const std::span<const int16_t>* due) {
    const int32_t dir_sum = make ? profileValueSum(level.LeafDirProfile) : 0;
    auto segment_leaves = [&](std::size_t i, int level_number, int16_t n) {
        leaf_total_ += n;
        if (n == 0)
            return;
        if (!make) {
            rnd_.discard(static_cast<uint64_t>(kDrawsPerLeaf * n));
            return;
        }
        const TSegment& g = segments_[i];
        const double size =
            cellAt(level.LeafSizeProfile, g.Position, level_number) * level.LeafSize / 200;
        const double tau = cellAt(level.LeafAngleProfile, g.Position, level_number) * kPi / 200;

        const Angles dir = SegmentAngles(g.StartPoint, g.EndPoint);
        const SegmentFrame frame{size,
                                 std::cos(tau),
                                 std::sin(tau),
                                 dir.phi,
                                 dir.theta,
                                 std::cos(dir.phi),
                                 std::sin(dir.phi),
                                 std::cos(dir.theta),
                                 std::sin(dir.theta),
                                 std::cos(kPi + dir.phi),
                                 std::sin(kPi + dir.phi)};
        for (int16_t leaf = 0; leaf < n; ++leaf)
            placeLeaf(i, level, level_number, frame, dir_sum);
    };
    if (!due) {
        forEachSegmentLeaves(segments_, levels_, first_segment, level, segment_leaves);
        return;
    }
    assert(first_segment + due->size() <= segments_.size());
    const int level_number = levels_.clampIndex(segments_[first_segment].Level) + 1;
    for (std::size_t k = 0; k < due->size(); ++k)
        segment_leaves(first_segment + k, level_number, (*due)[k]);
}

void LeafPlacer::placeLeaf(std::size_t segment, const TLevel& level, int level_number,
                           const SegmentFrame& f, int32_t dir_sum) {
    const TSegment& g = segments_[segment];
    // The draws come in this order: the turn (two), the distance noise, the
    // place along the segment; kDrawsPerLeaf in all.
    const double sigma = RandomProfilePosition(level.LeafDirProfile, dir_sum, 0, 2 * kPi, rnd_);
    const double noise = (rnd_.next() - 0.5) * level.LeafDistNoise / 50 + 1;
    const double dist =
        noise * (cellAt(level.LeafDistProfile, g.Position, level_number) * level.LeafDist / 200) +
        g.Diameter;
    const double along = rnd_.next() * segmentLength(g);

    // OffsetPoint(g.StartPoint, along, pi + alpha, beta), with its sines and
    // cosines from the segment's frame. It measures its direction from +Y,
    // so this step runs along the segment only when the segment is upright.
    // Leaves of leaning branches are placed by exactly this rule; it is not
    // a slip.
    const TPoint3D& s = g.StartPoint;
    const TPoint3D p{s.X + along * f.beta_sin * f.step_sin, s.Y + along * f.beta_sin * f.step_cos,
                     s.Z + along * f.beta_cos};
    const TPoint3D base = RingPoint(p, sigma, dist, f.alpha, f.beta_cos, f.beta_sin);
    if (anchors_)
        anchors_->leafAnchor({segment, along, base});

    const double phi = sigma - kPi / 2 - f.alpha;
    const double phi_cos = std::cos(phi);
    const double phi_sin = std::sin(phi);
    const double beta_cos = f.beta_cos;
    const double beta_sin = f.beta_sin;
    const double alpha_cos = f.alpha_cos;
    const double alpha_sin = f.alpha_sin;
    const double size = f.size;
    const double tau_cos = f.tau_cos;
    const double tau_sin = f.tau_sin;
    for (int j = 0; j <= shape_.LastPoint; ++j) {
        const auto slot = static_cast<std::size_t>(j);
        const double x0 = static_cast<double>(shape_.X[slot]) * size;
        const double y0 = static_cast<double>(shape_.Y[slot]) * size;
        // Tilt the outline up from hanging straight down by tau.
        const double x1 = x0;
        const double y1 = y0 * tau_sin;
        const double z1 = y0 * tau_cos;
        // Turn it to face away from the branch.
        const double x2 = x1 * phi_cos - y1 * phi_sin;
        const double y2 = x1 * phi_sin + y1 * phi_cos;
        const double z2 = z1;
        // Lean it with the branch; z is negated on the way, which is what
        // makes tau = 0 hang down.
        const double x3 = x2 * beta_cos - z2 * beta_sin;
        const double y3 = y2;
        const double z3 = -x2 * beta_sin - z2 * beta_cos;
        const double x4 = x3 * alpha_cos - y3 * alpha_sin;
        const double y4 = x3 * alpha_sin + y3 * alpha_cos;
        const TPoint3D corner{base.X + x4, base.Y + y4, base.Z + z3};
        // No model can place a corner that is not a number; say which
        // settings made it rather than fail later on its text.
        if (!isFinite(corner))
            throw levelError(level_number,
                             "a leaf corner is not a finite number (LeafSize " +
                                 formatGeneral(level.LeafSize) + ", LeafDist " +
                                 formatGeneral(level.LeafDist) + ", LeafDistNoise " +
                                 formatGeneral(level.LeafDistNoise) + ", segment diameter " +
                                 formatGeneral(g.Diameter) + ")",
                             kInvalidFloatingPoint);
        spool_.vertex(corner);
    }
}

}  // namespace vimble
