#include "export/wind/tree_wind.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

#include "export/mesh/branch_walk.h"
#include "export/wind/branch_chain.h"
#include "tree/bit_mix.h"

namespace vimble {

namespace {

// Mixed bit by bit, so that neighbouring branches get unrelated phases.
uint64_t mixPoint(uint64_t h, const TPoint3D& p) {
    h = splitMix64(h ^ std::bit_cast<uint64_t>(p.X));
    h = splitMix64(h ^ std::bit_cast<uint64_t>(p.Y));
    return splitMix64(h ^ std::bit_cast<uint64_t>(p.Z));
}

}  // namespace

TreeWind::TreeWind(const SegmentList& segments, const LevelList& levels, uint64_t salt)
    : segments_(segments), level_count_(levels.CountLevels()), salt_(salt) {
    // The chain reads only the level count and the phase rule, both set.
    BranchChain chain(*this);
    double longest = 0;
    for (std::size_t i = kFirstMeshedSegment; i < segments.size(); ++i)
        if (startsBranch(segments, i))
            longest = std::max(longest, chain.branch(i).reach.back());
    // A tree whose lengths are not numbers has no share to take.
    longest_reach_ = std::isfinite(longest) ? longest : 0;
}

float TreeWind::swayAt(double reach) const {
    if (!(longest_reach_ > 0))
        return 0;
    const double share = reach / longest_reach_;
    if (share >= 1)
        return 1;
    return share > 0 ? static_cast<float>(share) : 0.0f;
}

float TreeWind::phaseOf(std::size_t first_segment) const {
    assert(first_segment < segments_.size());
    const TSegment& s = segments_[first_segment];
    uint64_t h = splitMix64(salt_ ^ splitMix64(first_segment));
    h = mixPoint(h, s.StartPoint);
    h = mixPoint(h, s.EndPoint);
    // 24 bits, which a float holds exactly.
    return static_cast<float>(h >> 40) * 0x1.0p-24f;
}

float TreeWind::depthOf(int level) const {
    if (level_count_ <= 1)
        return 0;
    const int clamped = std::clamp(level, 0, level_count_ - 1);
    return static_cast<float>(clamped) / static_cast<float>(level_count_ - 1);
}

}  // namespace vimble
