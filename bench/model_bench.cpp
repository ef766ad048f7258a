// Planting speed in every model format: the 1k and 30k benchmark trees with
// five leaves on every twig, grown and written into a scratch folder. Each
// run reports
//   vertices_per_s   wood and leaf vertices (as the COB file counts them)
//                    per second of growing and writing, to the closed file;
//   speed_vs_raw     the export's speed against merely writing the same
//                    number of bytes to the same folder the same way (a new
//                    file renamed over the old one), 1 being as fast;
//   export_peak_heap_bytes  the heap the export takes beyond the tree.
// The runs named _2workers mesh and format on two threads, as a machine of
// two cores does (run them under `taskset -c 0,1` to give them two cores);
// the others on as many as the machine's cores give.
//
// Goals: speed_vs_raw of 0.85 or more for every format on the 30k tree; the
// export's peak heap the same for 1k and 30k.
//
// glb_compressed_30k plants the 30k tree as `--compress` does (the plain glb
// into a scratch file, then compressed from memory) and reports its
// file_bytes, the plain file's plain_bytes, their ratio, and the peak heap,
// which holds the whole plain file.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bench_trees.h"
#include "export/export_model.h"
#include "export/formats/glb_compress.h"
#include "export/mesh/mesh_source.h"
#include "grow/growth.h"
#include "tree/leaf_shape.h"
#include "tree/safe_file.h"

#include "heap_counter.h"
#include "scratch_folder.h"

namespace {

using vimble::LevelList;
using vimble::ModelFormat;
using vimble::Random;
using vimble::SegmentList;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kSeed = 20240611;
constexpr int kTwigLevel = 3;
constexpr int16_t kLeavesPerTwig = 5;

vimble::bench::ScratchFolder& scratch() {
    static vimble::bench::ScratchFolder folder("vimble-model-bench-");
    return folder;
}

LevelList leafyLevels(LevelList (*make_levels)()) {
    LevelList levels = make_levels();
    levels[kTwigLevel].LeafNumber = kLeavesPerTwig;
    return levels;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The same number of bytes through the same safe writer, in 64 KiB blocks.
double rawWriteSeconds(const std::string& path, uintmax_t bytes) {
    const std::string chunk(1 << 16, 'x');
    ::sync();
    const auto start = Clock::now();
    vimble::SafeFileWriter file(path);
    for (uintmax_t left = bytes; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<uintmax_t>(left, chunk.size()));
        file.write(chunk.data(), n);
        left -= n;
    }
    file.commit();
    return seconds(Clock::now() - start);
}

void plantModel(benchmark::State& state, ModelFormat format, LevelList (*make_levels)(),
                unsigned workers) {
    const LevelList levels = leafyLevels(make_levels);
    vimble::LeafShapes shapes;
    vimble::InitLeafShapes(shapes);
    const std::string ext = vimble::kModelFormats[static_cast<std::size_t>(format)].extension;
    const std::string path = scratch().file("tree." + ext);

    SegmentList segments;
    int64_t vertices = 0;
    uintmax_t bytes = 0;
    double grow_and_export = 0;
    double export_only = 0;
    double raw = 0;
    for (auto _ : state) {
        ::sync();  // every run starts with the previous runs' data on disk
        const auto start = Clock::now();
        Random rnd(kSeed);
        vimble::GrowTree(levels, segments, rnd);
        const auto grown = Clock::now();
        vimble::ExportModel(format, path, segments, levels, shapes, rnd, workers);
        const auto done = Clock::now();
        state.SetIterationTime(seconds(done - start));
        grow_and_export += seconds(done - start);
        export_only += seconds(done - grown);

        bytes = std::filesystem::file_size(path);
        raw += rawWriteSeconds(scratch().file("raw.bin"), bytes);
    }
    {
        // What the file holds, counted as the COB file announces it.
        Random rnd(kSeed);
        vimble::GrowTree(levels, segments, rnd);
        vimble::MeshSource source(segments, levels, shapes, rnd);
        struct Nothing final : vimble::MeshVisitor {
            void woodBranch(const vimble::WoodBranch&) override {}
            void leaf(std::span<const vimble::TPoint3D>) override {}
        } nothing;
        source.walk(vimble::kLeaves, nothing);
        vertices = source.woodVertexCount() + source.leafPoints() * source.leafTotal();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["vertices_per_s"] = static_cast<double>(vertices) * runs / grow_and_export;
    state.counters["speed_vs_raw"] = raw / export_only;

    // One more export, untimed, to see the heap it takes beyond the tree.
    Random rnd(kSeed);
    vimble::GrowTree(levels, segments, rnd);
    HeapCounters& heap = heapCounters();
    const std::size_t before = heap.current.load();
    heap.peak.store(before);
    vimble::ExportModel(format, path, segments, levels, shapes, rnd, workers);
    state.counters["export_peak_heap_bytes"] = static_cast<double>(heap.peak.load() - before);
}

#define VIMBLE_MODEL_BENCH(fmt)                                                             \
    BENCHMARK_CAPTURE(plantModel, fmt##_1k, ModelFormat::fmt, vimble::bench::benchTree1k,   \
                      vimble::kMachineWorkers)                                              \
        ->Unit(benchmark::kMillisecond)                                                     \
        ->UseManualTime();                                                                  \
    BENCHMARK_CAPTURE(plantModel, fmt##_30k, ModelFormat::fmt, vimble::bench::benchTree30k, \
                      vimble::kMachineWorkers)                                              \
        ->Unit(benchmark::kMillisecond)                                                     \
        ->UseManualTime();                                                                  \
    BENCHMARK_CAPTURE(plantModel, fmt##_30k_2workers, ModelFormat::fmt,                     \
                      vimble::bench::benchTree30k, 2u)                                      \
        ->Unit(benchmark::kMillisecond)                                                     \
        ->UseManualTime()

void plantCompressed(benchmark::State& state, LevelList (*make_levels)()) {
    const LevelList levels = leafyLevels(make_levels);
    vimble::LeafShapes shapes;
    vimble::InitLeafShapes(shapes);
    const std::string path = scratch().file("small.glb");
    SegmentList segments;
    uintmax_t plain_bytes = 0;
    auto write = [&](Random& rnd) {
        vimble::writeCompressedGlb(path, [&](const std::string& plain) {
            vimble::ExportModel(ModelFormat::Glb, plain, segments, levels, shapes, rnd);
            plain_bytes = std::filesystem::file_size(plain);
        });
    };
    for (auto _ : state) {
        ::sync();
        const auto start = Clock::now();
        Random rnd(kSeed);
        vimble::GrowTree(levels, segments, rnd);
        write(rnd);
        state.SetIterationTime(seconds(Clock::now() - start));
    }
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    state.counters["file_bytes"] = bytes;
    state.counters["plain_bytes"] = static_cast<double>(plain_bytes);
    state.counters["ratio"] = static_cast<double>(plain_bytes) / bytes;
    Random rnd(kSeed);
    vimble::GrowTree(levels, segments, rnd);
    HeapCounters& heap = heapCounters();
    const std::size_t before = heap.current.load();
    heap.peak.store(before);
    write(rnd);
    state.counters["export_peak_heap_bytes"] = static_cast<double>(heap.peak.load() - before);
}

BENCHMARK_CAPTURE(plantCompressed, glb_compressed_30k, vimble::bench::benchTree30k)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Levels of detail: the 30k tree as `--lod N` (and `--impostor`) plants it,
// to set against the runs of one level above: time, file_bytes and the peak
// heap, which holds the lighter levels' meshes.
void plantLevels(benchmark::State& state, ModelFormat format, LevelList (*make_levels)(),
                 int levels_of_detail, bool impostor, bool wind = true,
                 bool hierarchical_wind = false) {
    const LevelList levels = leafyLevels(make_levels);
    vimble::LeafShapes shapes;
    vimble::InitLeafShapes(shapes);
    const std::string ext = vimble::kModelFormats[static_cast<std::size_t>(format)].extension;
    const std::string path = scratch().file("levels." + ext);
    vimble::PlantOptions options;
    options.levels_of_detail = levels_of_detail;
    options.impostor = impostor;
    if (!wind)
        options.wind.reset();
    options.parent_pivots = hierarchical_wind;
    SegmentList segments;
    for (auto _ : state) {
        ::sync();
        const auto start = Clock::now();
        Random rnd(kSeed);
        vimble::GrowTree(levels, segments, rnd);
        vimble::ExportModel(format, path, segments, levels, shapes, rnd, options);
        state.SetIterationTime(seconds(Clock::now() - start));
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    Random rnd(kSeed);
    vimble::GrowTree(levels, segments, rnd);
    HeapCounters& heap = heapCounters();
    const std::size_t before = heap.current.load();
    heap.peak.store(before);
    vimble::ExportModel(format, path, segments, levels, shapes, rnd, options);
    state.counters["export_peak_heap_bytes"] = static_cast<double>(heap.peak.load() - before);
}

#define VIMBLE_LEVELS_BENCH(name, fmt, n, impostor)                                        \
    BENCHMARK_CAPTURE(plantLevels, name, ModelFormat::fmt, vimble::bench::benchTree30k, n, \
                      impostor)                                                            \
        ->Unit(benchmark::kMillisecond)                                                    \
        ->UseManualTime()

VIMBLE_LEVELS_BENCH(Glb_30k_lod2, Glb, 2, false);
VIMBLE_LEVELS_BENCH(Glb_30k_lod3, Glb, 3, false);
VIMBLE_LEVELS_BENCH(Glb_30k_lod4, Glb, 4, false);
VIMBLE_LEVELS_BENCH(Glb_30k_lod4_impostor, Glb, 4, true);
VIMBLE_LEVELS_BENCH(Obj_30k_lod4, Obj, 4, false);
// Glb_30k with and without its wind data, timed alike, for what the wind
// costs: the standard wind (the default), the hierarchical with the parent's
// pivots, none.
BENCHMARK_CAPTURE(plantLevels, Glb_30k_wind, ModelFormat::Glb, vimble::bench::benchTree30k, 1,
                  false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(plantLevels, Glb_30k_wind_hierarchical, ModelFormat::Glb,
                  vimble::bench::benchTree30k, 1, false, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(plantLevels, Glb_30k_nowind, ModelFormat::Glb, vimble::bench::benchTree30k, 1,
                  false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

VIMBLE_MODEL_BENCH(Cob);
VIMBLE_MODEL_BENCH(Obj);
VIMBLE_MODEL_BENCH(Glb);
VIMBLE_MODEL_BENCH(Dxf);

}  // namespace

BENCHMARK_MAIN();
