// Growth speed and memory: trees of about 1k, 10k and 30k branches grown
// from fixed seeds. Reports segments per second (items_per_second), the
// bytes the segment list holds per segment, and the peak heap growth takes
// per segment (the list's storage while it reallocates, plus the branch
// stack).
//
// Goals: at least 5 million segments/s on one core, the rate at 30k within
// 20 % of the rate at 1k, at most 96 bytes per segment.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "bench_trees.h"
#include "grow/growth.h"
#include "grow/segment.h"
#include "tree/random.h"

#include "heap_counter.h"

namespace {

constexpr uint64_t kSeed = 20240611;

using vimble::LevelList;
using vimble::Random;
using vimble::SegmentList;

void growTree(benchmark::State& state, LevelList (*make_levels)()) {
    const LevelList levels = make_levels();
    SegmentList segments;
    for (auto _ : state) {
        Random rnd(kSeed);
        vimble::GrowTree(levels, segments, rnd);
        benchmark::DoNotOptimize(segments.back());
        benchmark::ClobberMemory();
    }
    const std::size_t count = segments.size();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
    state.counters["segments"] = static_cast<double>(count);
    state.counters["list_bytes_per_segment"] =
        static_cast<double>(segments.bytesHeld()) / static_cast<double>(count);

    // One more growth, untimed, from an empty list to see the peak heap.
    segments.ClearSegments();
    HeapCounters& heap = heapCounters();
    const std::size_t before = heap.current.load();
    heap.peak.store(before);
    Random rnd(kSeed);
    vimble::GrowTree(levels, segments, rnd);
    // The list's storage is memory of its own (segment_storage.h), which the
    // heap counters do not see: its most is added to theirs.
    state.counters["peak_heap_bytes_per_segment"] =
        static_cast<double>(heap.peak.load() - before + segments.peakBytesHeld()) /
        static_cast<double>(segments.size());
}

BENCHMARK_CAPTURE(growTree, tree1k, vimble::bench::benchTree1k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(growTree, tree10k, vimble::bench::benchTree10k)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(growTree, tree30k, vimble::bench::benchTree30k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
