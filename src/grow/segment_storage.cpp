/*
 * Keeps the segments in one array that starts on the heap and moves to an anonymous mapping once a
 * request reaches 1 MiB, staying mapped until it is released. Growing and shrinking both go
 * through moveTo(), which sets the pointer, the capacity and the kind of storage together;
 * release() depends on these agreeing to free the memory the right way.
 */
#include "grow/segment_storage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vimble {

namespace {

// From this size on the array gets memory of its own: below it, the heap's
// own growing and copying costs little.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

std::size_t pageSize() {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t roundToPages(std::size_t bytes) {
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

}  // namespace

// The mapped length is worked out from the capacity instead of being stored. moveTo() leaves less
// than one segment unused in the last page, so rounding up gives the same length again: with
// 72-byte segments and 4096-byte pages, 3 pages hold 170 segments, and their 12240 bytes round up
// to 12288.
std::size_t SegmentStorage::mappedBytes() const {
    return roundToPages(capacity_ * sizeof(TSegment));
}

SegmentStorage::SegmentStorage(const SegmentStorage& other) {
    *this = other;
}

SegmentStorage& SegmentStorage::operator=(const SegmentStorage& other) {
    if (this == &other)
        return *this;
    // Emptying first means a reserve() that throws leaves a valid empty array, and moving to a
    // mapping copies no stale segments.
    clear();
    reserve(other.size_);
    if (other.size_ > 0)
        std::memcpy(static_cast<void*>(data_), other.data_, other.size_ * sizeof(TSegment));
    size_ = other.size_;
    return *this;
}

SegmentStorage::SegmentStorage(SegmentStorage&& other) noexcept {
    *this = std::move(other);
}

SegmentStorage& SegmentStorage::operator=(SegmentStorage&& other) noexcept {
    if (this == &other)
        return *this;
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    peak_capacity_ = std::exchange(other.peak_capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    return *this;
}

void SegmentStorage::reserve(std::size_t capacity) {
    if (capacity > capacity_)
        moveTo(capacity);
}

void SegmentStorage::shrinkToFit() {
    if (size_ == 0) {
        release();
        return;
    }
    if (capacity_ > size_)
        moveTo(size_);
}

void SegmentStorage::release() {
    // The length comes from capacity_, so this must run before the fields are reset.
    if (mapped_)
        ::munmap(data_, mappedBytes());
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    peak_capacity_ = 0;
    mapped_ = false;
}

void SegmentStorage::moveTo(std::size_t capacity) {
    assert(capacity >= size_ && capacity > 0);
    const std::size_t bytes = capacity * sizeof(TSegment);
    void* moved = nullptr;
    bool mapped = mapped_;
    std::size_t new_capacity = capacity;
    // A mapped array stays mapped even when it shrinks below the threshold, since realloc() cannot
    // take a mapping.
    if (mapped_ || bytes >= kMappedFrom) {
        // Whole pages, every one of them used.
        const std::size_t mapped_bytes = roundToPages(bytes);
        new_capacity = mapped_bytes / sizeof(TSegment);
        if (mapped_) {
            // The pages move, the bytes stay where they are in them.
            moved = ::mremap(data_, mappedBytes(), mapped_bytes, MREMAP_MAYMOVE);
        } else {
            moved = ::mmap(nullptr, mapped_bytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (moved != MAP_FAILED && size_ > 0)
                std::memcpy(moved, data_, size_ * sizeof(TSegment));
            if (moved != MAP_FAILED)
                std::free(data_);
            mapped = true;
        }
        if (moved == MAP_FAILED)
            throw std::bad_alloc();
    } else {
        moved = std::realloc(data_, bytes);
        if (!moved)
            throw std::bad_alloc();
    }
    // Reached only on success: when mremap, mmap or realloc fails, the old array and the fields
    // stay as they were.
    data_ = static_cast<TSegment*>(moved);
    capacity_ = new_capacity;
    peak_capacity_ = std::max(peak_capacity_, capacity_);
    mapped_ = mapped;
}

}  // namespace vimble
