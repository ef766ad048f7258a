#pragma once
// The grown tree: one list of straight segments in branch pre-order, the
// root stub first. Segments live in one contiguous array; the list order is
// the array order (a segment's "next" is the following index) and a parent
// is referred to by its index.

#include <cstddef>
#include <cstdint>

#include "grow/segment_storage.h"
#include "grow/segment_types.h"

namespace vimble {

class SegmentList {
  public:
    void ClearSegments() {
        segments_.release();
        BranchCount = 0;
        complete = true;
    }
    // Empties the list but keeps its storage for the next growth, which
    // saves the page faults of fresh memory when the user grows again.
    void clearKeepingStorage() {
        segments_.clear();
        BranchCount = 0;
    }
    bool empty() const { return segments_.size() == 0; }
    std::size_t size() const { return segments_.size(); }
    const TSegment& operator[](std::size_t i) const { return segments_.data()[i]; }
    TSegment& operator[](std::size_t i) { return segments_.data()[i]; }
    const TSegment& back() const { return segments_.data()[segments_.size() - 1]; }
    const TSegment* begin() const { return segments_.data(); }
    const TSegment* end() const { return segments_.data() + segments_.size(); }

    // Appends behind the last segment; returns its index.
    int32_t append(const TSegment& s) {
        segments_.push_back(s);
        return static_cast<int32_t>(segments_.size() - 1);
    }
    // Gives back the storage past the last segment (cheap: see
    // segment_storage.h).
    void trimStorage() { segments_.shrinkToFit(); }
    // Bytes of storage held by the list, and the most it held since it was
    // last emptied, for the memory benchmark.
    std::size_t bytesHeld() const { return segments_.capacity() * sizeof(TSegment); }
    std::size_t peakBytesHeld() const { return segments_.peakCapacity() * sizeof(TSegment); }

    // Counter of branches of the last growth (1 before the trunk).
    int32_t BranchCount = 0;
    // False while a growth is under way and after one that stopped with an
    // error: the list then holds a tree that is not the description's. A
    // list made otherwise (by hand, in tests) is taken as complete.
    bool complete = true;

  private:
    SegmentStorage segments_;
};

}  // namespace vimble
