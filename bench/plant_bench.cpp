// Planting speed and memory: the grown 1k and 30k trees written as model
// files into a scratch folder, against merely writing a buffer of the same
// size there. Reports MB/s (bytes_per_second) of each, and the peak heap the
// export itself takes (export_peak_heap_bytes), which must not grow with the
// tree: every list is streamed and the leaf rows wait in the spool file.
//
// Goals: planting at least 50 % of the raw write rate; the export's peak
// heap the same for 1k and 30k.
//
// The leaves go on level 3 (LeafNumber 10, about 9,000 leaves); the
// benchmark of every format, model_bench, puts five on every twig.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench_trees.h"
#include "export/formats/export_cob.h"
#include "grow/growth.h"
#include "tree/leaf_shape.h"
#include "tree/safe_file.h"

#include "heap_counter.h"
#include "scratch_folder.h"

namespace {

constexpr uint64_t kGrowSeed = 20240611;
constexpr uint64_t kPlantSeed = 7;
constexpr int kLeafLevel = 2;
constexpr int16_t kLeafNumber = 10;

using vimble::LevelList;
using vimble::Random;
using vimble::SegmentList;

vimble::bench::ScratchFolder& scratch() {
    static vimble::bench::ScratchFolder folder("vimble-plant-bench-");
    return folder;
}

struct GrownTree {
    LevelList levels;
    SegmentList segments;
    vimble::LeafShapes shapes;
};

GrownTree grow(LevelList (*make_levels)()) {
    GrownTree t;
    t.levels = make_levels();
    t.levels[kLeafLevel].LeafNumber = kLeafNumber;
    Random rnd(kGrowSeed);
    vimble::GrowTree(t.levels, t.segments, rnd);
    vimble::InitLeafShapes(t.shapes);
    return t;
}

const GrownTree& tree(LevelList (*make_levels)()) {
    static const GrownTree t1k = grow(vimble::bench::benchTree1k);
    static const GrownTree t30k = grow(vimble::bench::benchTree30k);
    return make_levels == vimble::bench::benchTree1k ? t1k : t30k;
}

// Every timed run starts with the previous runs' data on disk, so that one
// run does not pay for writing back another's.
void settleDisk(benchmark::State& state) {
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

std::size_t plantOnce(const GrownTree& t, const std::string& path) {
    Random rnd(kPlantSeed);
    vimble::ExportCob(path, t.segments, t.levels, t.shapes, rnd);
    return std::filesystem::file_size(path);
}

void plantTree(benchmark::State& state, LevelList (*make_levels)()) {
    const GrownTree& t = tree(make_levels);
    const std::string path = scratch().file("tree.cob");
    std::size_t bytes = 0;
    for (auto _ : state) {
        settleDisk(state);
        bytes = plantOnce(t, path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["segments"] = static_cast<double>(t.segments.size());

    // One more export, untimed, to see the heap it takes beyond the tree.
    HeapCounters& heap = heapCounters();
    const std::size_t before = heap.current.load();
    heap.peak.store(before);
    plantOnce(t, path);
    state.counters["export_peak_heap_bytes"] = static_cast<double>(heap.peak.load() - before);
}

// The same number of bytes as the 30k model, through the same safe writer
// into the same folder: what the disk and the system give at best.
void rawWrite(benchmark::State& state) {
    const std::size_t bytes =
        plantOnce(tree(vimble::bench::benchTree30k), scratch().file("size.cob"));
    const std::string chunk(1 << 16, 'x');
    const std::string path = scratch().file("raw.bin");
    for (auto _ : state) {
        settleDisk(state);
        vimble::SafeFileWriter file(path);
        for (std::size_t left = bytes; left > 0;) {
            const std::size_t n = std::min(left, chunk.size());
            file.write(chunk.data(), n);
            left -= n;
        }
        file.commit();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(plantTree, tree1k, vimble::bench::benchTree1k)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(plantTree, tree30k, vimble::bench::benchTree30k)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(rawWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
