// The segment list's storage: every segment kept through growth on the
// heap and in memory of its own, trimming, copies and moves.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "grow/segment.h"

namespace vimble {
namespace {

// A segment that says where it belongs.
TSegment numbered(std::size_t i) {
    TSegment s;
    s.StartPoint = {static_cast<double>(i), -static_cast<double>(i), 0.5};
    s.EndPoint = {1, 2, static_cast<double>(i) * 3};
    s.Diameter = static_cast<double>(i) / 7;
    s.Parent = static_cast<int32_t>(i) - 1;
    s.Level = static_cast<int16_t>(i % 5);
    s.Position = static_cast<int16_t>(i % 100);
    s.BranchNumber = static_cast<int16_t>(i % 32767);
    return s;
}

bool same(const TSegment& a, const TSegment& b) {
    return a.StartPoint == b.StartPoint && a.EndPoint == b.EndPoint && a.Diameter == b.Diameter &&
           a.Parent == b.Parent && a.Level == b.Level && a.Position == b.Position &&
           a.BranchNumber == b.BranchNumber;
}

void fill(SegmentList& list, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(list.append(numbered(i)), static_cast<int32_t>(i));
}

void expectNumbered(const SegmentList& list, std::size_t n) {
    ASSERT_EQ(list.size(), n);
    std::size_t i = 0;
    for (const TSegment& s : list)
        ASSERT_TRUE(same(s, numbered(i++))) << i - 1;
}

// About a megabyte of segments, where the storage leaves the heap.
constexpr std::size_t kMappedCount = (std::size_t{1} << 20) / sizeof(TSegment);

TEST(SegmentStorage, EverySegmentIsKeptThroughGrowthTrimAndRegrowth) {
    for (std::size_t n : {std::size_t{1}, std::size_t{64}, std::size_t{65}, kMappedCount - 1,
                          kMappedCount + 1, std::size_t{300000}}) {
        SCOPED_TRACE(n);
        SegmentList list;
        fill(list, n);
        expectNumbered(list, n);

        // Trimmed to the segments, give or take a page.
        list.trimStorage();
        expectNumbered(list, n);
        EXPECT_GE(list.bytesHeld(), n * sizeof(TSegment));
        EXPECT_LE(list.bytesHeld(), n * sizeof(TSegment) + 4096);
        EXPECT_GE(list.peakBytesHeld(), list.bytesHeld());

        // Grown again from the kept storage, past where it was.
        list.clearKeepingStorage();
        EXPECT_TRUE(list.empty());
        fill(list, 2 * n + 3);
        expectNumbered(list, 2 * n + 3);

        list.ClearSegments();
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(list.bytesHeld(), 0u);
    }
}

TEST(SegmentStorage, CopiesAndMovesHoldTheSameSegments) {
    for (std::size_t n : {std::size_t{0}, std::size_t{10}, kMappedCount + 100}) {
        SCOPED_TRACE(n);
        SegmentList original;
        fill(original, n);
        original.BranchCount = 7;

        const SegmentList copy = original;
        expectNumbered(copy, n);
        EXPECT_EQ(copy.BranchCount, 7);

        // Assigned over a list of another size, in both directions.
        SegmentList small;
        fill(small, 3);
        small = original;
        expectNumbered(small, n);
        SegmentList large;
        fill(large, kMappedCount + 5);
        large = original;
        expectNumbered(large, n);
        const SegmentList& alias = large;
        large = alias;
        expectNumbered(large, n);

        SegmentList moved = std::move(small);
        expectNumbered(moved, n);
        SegmentList target;
        fill(target, 5);
        target = std::move(moved);
        expectNumbered(target, n);
        expectNumbered(original, n);  // untouched by all of it
    }
}

}  // namespace
}  // namespace vimble
