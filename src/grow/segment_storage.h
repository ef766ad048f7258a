#pragma once
// The storage of the segment list: one contiguous array that grows as
// growth appends. A large tree's list holds hundreds of thousands of
// segments, and growing a plain array means copying it to a new place each
// time it doubles and once more when the unused room is given back. Here a
// large array lives in memory mapped for it alone, which the system grows
// and shrinks by moving pages rather than bytes; a small one lives on the
// heap as any other.

#include <cstddef>
#include <new>
#include <type_traits>

#include "grow/segment_types.h"

namespace vimble {

class SegmentStorage {
  public:
    SegmentStorage() = default;
    ~SegmentStorage() { release(); }
    SegmentStorage(const SegmentStorage& other);
    SegmentStorage& operator=(const SegmentStorage& other);
    SegmentStorage(SegmentStorage&& other) noexcept;
    SegmentStorage& operator=(SegmentStorage&& other) noexcept;

    TSegment* data() { return data_; }
    const TSegment* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    // The most room held since the array was last emptied.
    std::size_t peakCapacity() const { return peak_capacity_; }

    // Appends behind the last; throws std::bad_alloc when memory runs out.
    void push_back(const TSegment& s) {
        if (size_ == capacity_)
            reserve(capacity_ < kFirstCapacity ? kFirstCapacity : 2 * capacity_);
        new (data_ + size_) TSegment(s);
        ++size_;
    }
    // Room for at least `capacity` segments.
    void reserve(std::size_t capacity);
    // Empties the array, keeping its room.
    void clear() {
        size_ = 0;
        peak_capacity_ = capacity_;
    }
    // Gives back the room past the last segment.
    void shrinkToFit();
    // Gives back all of it.
    void release();

  private:
    static constexpr std::size_t kFirstCapacity = 64;
    void moveTo(std::size_t capacity);
    std::size_t mappedBytes() const;  // of mapped storage: whole pages

    TSegment* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t peak_capacity_ = 0;
    bool mapped_ = false;  // in memory of its own, else on the heap
};

static_assert(std::is_trivially_copyable_v<TSegment>, "segments are moved and copied as bytes");

}  // namespace vimble
