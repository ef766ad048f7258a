#pragma once
// The grown tree: one list of straight segments in branch pre-order, the
// root stub first. Segments live in one contiguous array; the list order is
// the array order (a segment's "next" is the following index) and a parent
// is referred to by its index.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vimble {

struct TPoint3D {
    double X = 0;
    double Y = 0;
    double Z = 0;
    friend bool operator==(const TPoint3D&, const TPoint3D&) = default;
};

inline constexpr int32_t kNoSegment = -1;

struct TSegment {
    TPoint3D StartPoint;
    TPoint3D EndPoint;
    double Diameter = 0;
    int32_t Parent = kNoSegment;  // index of the parent branch's segment
    int16_t Level = 0;            // 0-based level index; -1 for the root stub
    int16_t Position = 0;         // profile cell 0..99 at which it was made
    int16_t BranchNumber = 0;
};

class SegmentList {
  public:
    void ClearSegments() {
        segments_.clear();
        segments_.shrink_to_fit();
        BranchCount = 0;
        complete = true;
    }
    // Empties the list but keeps its storage for the next growth, which
    // saves the page faults of fresh memory when the user grows again.
    void clearKeepingStorage() {
        segments_.clear();
        BranchCount = 0;
    }
    bool empty() const { return segments_.empty(); }
    std::size_t size() const { return segments_.size(); }
    const TSegment& operator[](std::size_t i) const { return segments_[i]; }
    TSegment& operator[](std::size_t i) { return segments_[i]; }
    const TSegment& back() const { return segments_.back(); }
    auto begin() const { return segments_.begin(); }
    auto end() const { return segments_.end(); }

    // Appends behind the last segment; returns its index.
    int32_t append(const TSegment& s) {
        segments_.push_back(s);
        return static_cast<int32_t>(segments_.size() - 1);
    }
    // Gives back storage when more than a quarter of it is unused.
    void trimStorage() {
        if (segments_.capacity() - segments_.size() > segments_.size() / 4)
            segments_.shrink_to_fit();
    }
    // Heap bytes held by the list, for the memory benchmark.
    std::size_t bytesHeld() const { return segments_.capacity() * sizeof(TSegment); }

    // Counter of branches of the last growth (1 before the trunk).
    int32_t BranchCount = 0;
    // False while a growth is under way and after one that stopped with an
    // error: the list then holds a tree that is not the description's. A
    // list made otherwise (by hand, in tests) is taken as complete.
    bool complete = true;

  private:
    std::vector<TSegment> segments_;
};

}  // namespace vimble
