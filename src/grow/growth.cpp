#include "grow/growth.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "grow/geometry.h"
#include "tree/error.h"
#include "tree/level.h"
#include "tree/numeric.h"

namespace vimble {

namespace {

constexpr double kPi = std::numbers::pi;

// One branch whose segments are made and whose children are still to come.
struct BranchFrame {
    const TLevel* level = nullptr;
    int level_number = 0;  // as the user counts levels, for messages
    int32_t child_profile_sum = 0;
    int32_t first_segment = 0;  // index of the start piece
    int32_t last_segment = 0;   // index of the branch's last segment
    double length = 0;          // L
    int16_t children = 0;       // N, 0 when the level has no next level
    int16_t next_child = 1;
};

// The 16-bit number a count or place of growth rounds to. What does not
// fit stops the growth, naming the level, what the number is (`what()`,
// spelled only then: growth rounds two numbers a branch) and its value.
template <class What>
int16_t roundForGrowth(long double x, int level_number, What&& what) {
    if (!std::isfinite(x))
        throw levelError(level_number, what() + " is " + formatGeneral(x), kInvalidFloatingPoint);
    const long double r = roundHalfEven(x);
    if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max())
        throw levelError(level_number, what() + " is " + formatGeneral(r) + ", beyond 16 bits",
                         kRangeCheckError);
    // A whole number of 16 bits is exact as a double, and a double converts
    // without switching the x87 unit's rounding mode, as a long double's
    // conversion does on every call.
    return static_cast<int16_t>(static_cast<double>(r));
}

// An angle along the branch from its profile: above 100 it turns from the
// start value toward the parent's, below 100 toward the parent's plus 2 pi.
double profileAngle(int p, double start, double parent) {
    if (p > 100)
        return start + (parent - start) * (p - 100) / 100;
    return start + (parent + 2 * kPi - start) * (100 - p) / 100;
}

class Grower {
  public:
    Grower(const LevelList& levels, SegmentList& segments, Random& rnd)
        : levels_(levels), segments_(segments), rnd_(rnd) {}

    // Grows the branch's own segments and decides its child count.
    BranchFrame growBranch(const TPoint3D& start, int32_t parent_index, int16_t pos);
    void growChild(BranchFrame& frame);
    void run();

  private:
    const LevelList& levels_;
    SegmentList& segments_;
    Random& rnd_;
    std::vector<BranchFrame> stack_;
};

BranchFrame Grower::growBranch(const TPoint3D& start, int32_t parent_index, int16_t pos) {
    // Copy the parent: appending may move the storage.
    const TSegment parent = segments_[static_cast<std::size_t>(parent_index)];
    TPoint3D p = start;
    int idx = std::abs(pos - 1);
    if (idx >= kProfileCells)
        idx = kProfileCells - 1;

    Angles parent_angles = SegmentAngles(parent.StartPoint, parent.EndPoint);
    const int level_number = parent.Level + 2;  // as the user counts levels
    if (parent.Level + 1 > std::numeric_limits<int16_t>::max())
        throw levelError(level_number, "a segment numbers at most 32767 levels", kRangeCheckError);
    const auto level_index = static_cast<int16_t>(parent.Level + 1);
    const TLevel& v = *levels_.LevelAt(level_index);
    if (v.AbsoluteDir)
        parent_angles.phi = 0;
    if (v.AbsoluteAngle)
        parent_angles.theta = 0;
    const double phi_p = parent_angles.phi;
    const double theta_p = parent_angles.theta;

    double theta0 = theta_p + (v.StartAngleProfile.values[idx] - 100) * kPi / 100;
    const double phi0 = phi_p + (rnd_.next() - 0.5) * kPi * v.StartDirProfile.values[idx] / 100;
    theta0 += (rnd_.next() - 0.5) * 2 * kPi * v.StartAngleNoise / 100;
    // Level 1's profile may carry the user leaf at its start: the trunk grows
    // as long as the profile would make it without that block.
    const uint8_t length_cell =
        level_index == 0 ? trunkLengthCell(v, idx) : v.LengthProfile.values[idx];
    const double base_length = length_cell * v.Length / 200;
    const double length = std::fabs((1 + (rnd_.next() - 0.5) * v.LengthNoise / 50) * base_length);

    if (v.LengthCuts + 1 == 0)
        throw levelError(level_number, "LengthCuts -1 leaves no segment length", kDivisionByZero);
    const double cut_step = 100.0 / (v.LengthCuts + 1);

    double step = 1e-6;
    double t = -1e-6;
    segments_.BranchCount = checkedAdd(segments_.BranchCount, 1);
    BranchFrame frame;
    frame.level = &v;
    frame.level_number = level_number;
    frame.first_segment = static_cast<int32_t>(segments_.size());
    frame.length = length;

    // Per-branch factors of the per-segment formulas, worked out once.
    if (segments_.BranchCount > std::numeric_limits<int16_t>::max())
        throw levelError(level_number,
                         "the tree has more than 32767 branches, the most it can number",
                         kRangeCheckError);
    const auto branch_number = static_cast<int16_t>(segments_.BranchCount);
    const double angle_noise = kPi * v.AngleNoise / 10000;
    const double dir_noise = kPi * v.DirNoise / 10000;
    const double diameter_scale =
        level_index == 0 ? v.MaxDiameter / 200 : parent.Diameter * v.MaxDiameter / 20000;
    for (bool last = false; !last;) {
        // The segment is finished before it is appended, so an error leaves
        // no half-made segment in the list.
        TSegment s;
        s.Parent = parent_index;
        s.Level = level_index;
        t += step;
        if (t >= 99) {
            t = 99;
            last = true;
        }
        const double cell = roundHalfEven(t);
        // Only a negative cut count steps out of the profile: it makes the
        // segments run backwards from the branch's start. The message counts
        // cells from 1, as the profile editor shows them.
        if (!(cell >= 0 && cell < kProfileCells))
            throw levelError(level_number,
                             "LengthCuts " + std::to_string(v.LengthCuts) +
                                 " takes the branch to profile cell " + formatGeneral(cell + 1) +
                                 ", outside 1.." + std::to_string(kProfileCells),
                             kRangeCheckError);
        const int k = static_cast<int>(cell);

        double theta_k = profileAngle(v.AngleProfile.values[k], theta0, theta_p);
        theta_k += (rnd_.next() - 0.5) * v.AngleNoiseProfile.values[k] * angle_noise;
        double phi_k = profileAngle(v.DirProfile.values[k], phi0, phi_p);
        phi_k += (rnd_.next() - 0.5) * v.DirNoiseProfile.values[k] * dir_noise;

        if (theta_k < 0) {
            theta_k = std::fabs(theta_k);
            phi_k += kPi;
        }
        theta_k -= 2 * kPi * std::trunc(theta_k / (2 * kPi));
        if (theta_k > kPi) {
            theta_k = 2 * kPi - theta_k;
            phi_k += kPi;
        }

        s.BranchNumber = branch_number;
        s.Position = static_cast<int16_t>(k);
        s.Diameter = v.DiameterProfile.values[k] * diameter_scale + 1e-4;
        s.StartPoint = p;
        s.EndPoint = OffsetPoint(p, length * step / 100, phi_k, theta_k);
        p = s.EndPoint;
        frame.last_segment = segments_.append(s);
        step = cut_step;
    }

    // The divisor is the length without noise, so the drawn child count is
    // scaled by the noise factor.
    const double divisor = std::fabs(base_length + 1e-5);
    const double drawn = (v.ChildMin + rnd_.next() * (v.ChildMax - v.ChildMin)) * length;
    if (divisor == 0)
        throw levelError(level_number,
                         "a branch length of " + formatGeneral(base_length) +
                             " before noise leaves the child count no divisor",
                         kDivisionByZero);
    const int16_t n = roundForGrowth(
        static_cast<long double>(drawn) / divisor, level_number,
        [length] { return "the child count of a branch of length " + formatGeneral(length); });
    const bool has_next_level = level_index < levels_.CountLevels() - 1;
    frame.children = has_next_level && n >= 1 ? n : 0;
    if (frame.children > 0)
        frame.child_profile_sum = profileValueSum(v.ChildProfile);
    return frame;
}

void Grower::growChild(BranchFrame& frame) {
    const double u = RandomProfilePosition(frame.level->ChildProfile, frame.child_profile_sum, 0,
                                           frame.length, rnd_);
    // Find the branch's own segment that contains u. Where the segments do
    // not reach u (99 or more cuts cover less than the full length), the
    // child sits at the end of the last segment.
    double d = 0;
    int32_t host = frame.last_segment;
    double f = 1;
    for (int32_t i = frame.first_segment; i <= frame.last_segment; ++i) {
        const TSegment& s = segments_[static_cast<std::size_t>(i)];
        const double len = Distance(s.StartPoint, s.EndPoint);
        d += len;
        if (d > u) {
            host = i;
            f = 1 - (d - u) / len;
            break;
        }
    }
    const TSegment& s = segments_[static_cast<std::size_t>(host)];
    const TPoint3D q{s.StartPoint.X + f * (s.EndPoint.X - s.StartPoint.X),
                     s.StartPoint.Y + f * (s.EndPoint.Y - s.StartPoint.Y),
                     s.StartPoint.Z + f * (s.EndPoint.Z - s.StartPoint.Z)};
    const int16_t pos = roundForGrowth(100 * static_cast<long double>(d) / frame.length,
                                       frame.level_number, [length = frame.length] {
                                           return "the place of a child on a branch of length " +
                                                  formatGeneral(length);
                                       });
    ++frame.next_child;
    // The frame reference dies with the push below.
    BranchFrame child = growBranch(q, host, pos);
    stack_.push_back(child);
}

void Grower::run() {
    // An explicit stack instead of recursion: a description may hold
    // thousands of levels, and the call stack must not grow with them.
    stack_.push_back(growBranch(TPoint3D{0, 0, 0}, 0, 1));
    while (!stack_.empty()) {
        BranchFrame& top = stack_.back();
        if (top.next_child > top.children) {
            stack_.pop_back();
            continue;
        }
        growChild(top);
    }
}

}  // namespace

void GrowTree(const LevelList& levels, SegmentList& segments, Random& rnd) {
    assert(!levels.empty());
    segments.clearKeepingStorage();
    TSegment stub;
    stub.StartPoint = {0, 0, -1};
    stub.EndPoint = {0, 0, 0};
    stub.Diameter = levels[0].MaxDiameter;
    stub.Level = -1;
    segments.append(stub);
    segments.BranchCount = 1;
    segments.complete = false;
    Grower grower(levels, segments, rnd);
    try {
        grower.run();
    } catch (const Error&) {
        segments.trimStorage();
        throw;
    }
    segments.trimStorage();
    segments.complete = true;
}

}  // namespace vimble
