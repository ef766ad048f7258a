#include "export/mesh/branch_runs.h"

#include <cassert>

namespace vimble {

void copyAsTree(const SegmentList& segments, std::size_t first, std::size_t end,
                SegmentList& into) {
    assert(first >= kFirstMeshedSegment && first <= end && end <= segments.size());
    into.clearKeepingStorage();
    into.append(segments[0]);
    for (std::size_t i = first; i < end; ++i)
        into.append(segments[i]);
}

BranchRuns::BranchRuns(const SegmentList& segments, const LevelList& levels,
                       const LeafShapes& shapes, const Random* rnd, unsigned counters,
                       int64_t run_corners)
    : segments_(segments), levels_(levels), run_corners_(run_corners) {
    assert(run_corners > 0);
    if (!rnd)
        return;
    rnd_.emplace(*rnd);
    count_leaves_ = TreeHasLeaves(levels);
    if (!count_leaves_)
        return;
    LeafPointCount(levels, shapes);  // a leaf type out of range fails before any run
    // Enough runs ahead that no counter waits for the walk to take one.
    window_ = 4 * std::max(counters, 1u);
    counters_.reserve(counters);
    for (unsigned i = 0; i < counters; ++i)
        counters_.emplace_back([this] { runCounter(); });
}

BranchRuns::~BranchRuns() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    uncounted_.notify_all();
    for (std::thread& t : counters_)
        t.join();
}

bool BranchRuns::cut(BranchRun& run) {
    if (at_ >= segments_.size())
        return false;
    run.first_segment = at_;
    run.branches_before = branches_;
    run.corners_before = corners_;
    run.cap_corners_before = cap_corners_;
    run.seam_corners_before = seam_corners_;
    int64_t corners = 0;
    while (at_ < segments_.size() && corners < run_corners_) {
        const std::size_t first = at_;
        const std::size_t end = branchEnd(segments_, first);
        at_ = end;
        const int sides = sideCount(branchLevel(levels_, segments_[first]));
        const auto segment_count = static_cast<int64_t>(end - first);
        ++branches_;
        corners_ += segment_count * sides;
        cap_corners_ += sides;
        if (sides > 0)
            seam_corners_ += segment_count;
        // A branch of no sides still takes its place in a run.
        corners += segment_count * std::max(sides, 1);
    }
    run.end_segment = at_;
    run.corners = corners_ - run.corners_before;
    run.leaves = 0;
    run.rnd.reset();
    run.segment_leaves.clear();
    return true;
}

void BranchRuns::count(Pending& p) const {
    std::vector<int16_t>& due = p.run.segment_leaves;
    due.reserve(p.run.end_segment - p.run.first_segment);
    try {
        for (std::size_t first = p.run.first_segment; first < p.run.end_segment;) {
            p.run.leaves += ScheduleBranchLeaves(segments_, levels_, first,
                                                 branchLevel(levels_, segments_[first]), due);
            first = p.run.first_segment + due.size();
        }
    } catch (...) {
        // Kept for the walk, which meets it again when it meshes the run
        // without a schedule.
        p.failure = std::current_exception();
        due.clear();
    }
}

void BranchRuns::runCounter() {
    for (;;) {
        std::unique_lock lock(mutex_);
        Pending* p = nullptr;
        uncounted_.wait(lock, [&] {
            if (stopping_)
                return true;
            for (Pending& q : pending_)
                if (!q.claimed) {
                    p = &q;
                    return true;
                }
            return false;
        });
        if (stopping_)
            return;
        p->claimed = true;
        lock.unlock();
        // The run stays in the deque until it is counted: the walk takes
        // only counted runs, from the front, which leaves this one in place.
        count(*p);
        lock.lock();
        p->counted = true;
        lock.unlock();
        counted_.notify_all();
    }
}

bool BranchRuns::next(BranchRun& run) {
    if (ended_)
        return false;
    if (!rnd_) {
        ended_ = !cut(run);
        return !ended_;
    }
    std::unique_lock lock(mutex_);
    while (pending_.size() < window_) {
        Pending p;
        if (!cut(p.run))
            break;
        pending_.push_back(std::move(p));
        uncounted_.notify_one();
    }
    if (pending_.empty()) {
        ended_ = true;
        return false;
    }
    if (!count_leaves_) {
        pending_.front().counted = true;
    } else if (counters_.empty()) {
        pending_.front().claimed = true;
        count(pending_.front());
        pending_.front().counted = true;
    } else {
        counted_.wait(lock, [this] { return pending_.front().counted; });
    }
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    lock.unlock();

    run = std::move(p.run);
    run.leaves_before = leaf_total_;
    run.rnd = rnd_;
    if (p.failure) {
        failure_ = p.failure;
        ended_ = true;
        return true;
    }
    leaf_total_ += run.leaves;
    try {
        // The run's draws: its leaves' and one per ring corner.
        rnd_->discard(static_cast<uint64_t>(run.corners + kDrawsPerLeaf * run.leaves));
    } catch (...) {
        // A scripted generator ran out: the walk runs out in its own place.
        failure_ = std::current_exception();
        ended_ = true;
    }
    return true;
}

}  // namespace vimble
