#pragma once
// The tree cut into runs of whole branches, so that several threads can mesh
// it at once and still draw exactly the numbers a single walk would.
//
// The ring noise and the leaves draw from the one generator in branch order,
// but how many numbers a branch takes does not depend on the numbers: one
// per ring corner, and four per leaf, the leaves being counted from the
// branch's lengths and its level's profiles alone. So a walk that only
// counts the draws knows the generator's state at the start of every run;
// each run takes a copy of it and is then meshed on its own, anywhere, in
// any order.
//
// Counting the leaves is the costly part (their counters are 6-byte reals),
// so helper threads count the runs a little ahead while the runs before are
// meshed. The walk also sums what comes before each run (branches, corners,
// leaves), so that a run numbers its rows as the whole file does. It holds
// a fixed number of runs at a time: the memory taken does not grow with the
// tree.

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "export/mesh/branch_walk.h"
#include "export/mesh/leaf_placement.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

// Ring corners a run is cut after, for a format that writes about
// `bytes_per_corner` bytes (leaves included) for each: a block of about a
// quarter of a megabyte, large enough for few hand-overs and large writes,
// small enough that the blocks in flight take little memory.
constexpr int64_t runCornersFor(int64_t bytes_per_corner) {
    return std::clamp<int64_t>((int64_t{1} << 18) / bytes_per_corner, 1024, 16384);
}
inline constexpr int64_t kRunCorners = runCornersFor(128);

// One run and its place in the whole mesh. Counts before the run are of the
// whole tree from its first branch; counts of the run are its own.
struct BranchRun {
    std::size_t first_segment = kFirstMeshedSegment;
    std::size_t end_segment = kFirstMeshedSegment;  // one past the last
    int64_t branches_before = 0;
    int64_t corners_before = 0;      // ring corners: the index of the run's first corner
    int64_t cap_corners_before = 0;  // the corners of one cap of every branch before
    // The rings of the branches before that have corners: a format with a
    // seam column has one corner more on each.
    int64_t seam_corners_before = 0;
    int64_t leaves_before = 0;  // counted only by a plan that draws
    int64_t corners = 0;
    int64_t leaves = 0;
    // The generator at the run's first draw, for a plan that draws.
    std::optional<Random> rnd;
    // The leaves of every segment of the run (ScheduleBranchLeaves), for a
    // plan that counted them; empty otherwise.
    std::vector<int16_t> segment_leaves;

    // The schedule of the branch at `first` (a segment of the run) with
    // `segment_count` segments; empty when the run has none.
    std::span<const int16_t> leavesOf(std::size_t first, std::size_t segment_count) const {
        if (segment_leaves.empty())
            return {};
        assert(first >= first_segment && first + segment_count <= end_segment);
        return std::span<const int16_t>(segment_leaves)
            .subspan(first - first_segment, segment_count);
    }
};

// Segments [first, end) of `segments` behind a copy of its root stub, in
// `into`: the meshing passes see them as a tree of their own, whose first
// corner is 0, and so make exactly that part of their lists.
void copyAsTree(const SegmentList& segments, std::size_t first, std::size_t end, SegmentList& into);

// Helper threads that count leaves beside `workers` formatting threads.
// Counting a run takes about a third as long as meshing and formatting it,
// so with few workers the walk's own thread keeps ahead of them counting
// alone, without handing runs to and fro; past four counters, waiting for
// each other's runs costs more than a fifth would count.
inline unsigned leafCountersFor(unsigned workers) {
    return workers < 4 ? 0 : std::clamp(workers / 3, 1u, 4u);
}

class BranchRuns {
  public:
    // A plan for a walk that draws from `rnd` when it is given (its leaves
    // are then counted, on `counters` helper threads, or on the caller's
    // thread for 0; the tree's leaf shape is checked as LeafPointCount
    // does), and for one that draws nothing otherwise.
    BranchRuns(const SegmentList& segments, const LevelList& levels, const LeafShapes& shapes,
               const Random* rnd, unsigned counters = 0, int64_t run_corners = kRunCorners);
    ~BranchRuns();
    BranchRuns(const BranchRuns&) = delete;
    BranchRuns& operator=(const BranchRuns&) = delete;

    // The next run, false after the last. A run with a branch whose leaves
    // cannot be counted (or whose draws a scripted generator cannot give)
    // ends the plan: it is the last run, and its failure is kept, so that
    // the walk meets that failure again in its own place, or an earlier one.
    bool next(BranchRun& run);

    // What ended the plan early, if anything.
    std::exception_ptr failure() const { return failure_; }
    // The generator after every draw of the runs handed out.
    const Random& randomAfter() const { return *rnd_; }
    // The leaves of the runs handed out.
    int64_t leafTotal() const { return leaf_total_; }

  private:
    // A run cut but not handed out yet.
    struct Pending {
        BranchRun run;  // without its leaves and its generator
        bool claimed = false;
        bool counted = false;
        std::exception_ptr failure;  // of its count
    };

    bool cut(BranchRun& run);  // the next run after at_, false at the end
    void count(Pending& p) const;
    void runCounter();

    const SegmentList& segments_;
    const LevelList& levels_;
    int64_t run_corners_;
    bool count_leaves_ = false;
    std::optional<Random> rnd_;
    std::size_t at_ = kFirstMeshedSegment;
    int64_t branches_ = 0;
    int64_t corners_ = 0;
    int64_t cap_corners_ = 0;
    int64_t seam_corners_ = 0;
    int64_t leaf_total_ = 0;
    bool ended_ = false;
    std::exception_ptr failure_;

    // The runs being counted ahead, oldest first, and their counters.
    std::size_t window_ = 1;
    std::deque<Pending> pending_;
    std::mutex mutex_;
    std::condition_variable uncounted_;  // a run waits for a counter
    std::condition_variable counted_;    // a run's count is done
    bool stopping_ = false;
    std::vector<std::thread> counters_;
};

}  // namespace vimble
