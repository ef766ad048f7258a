// A forest of 1,000 trees of three species, written as `vimble forest`
// writes it (three seeded variants of each, planted once each, then placed
// on the area) into a scratch folder, against the same 1,000 trees planted
// as 1,000 files of their own. The species are benchmark trees of about
// 1,000, 1,500 and 2,000 branches with five leaves on every twig, the size
// of the sample trees. Each run reports
//   file_bytes          the forest's file;
//   single_files_bytes  what the 1,000 trees take as files of their own: for
//                       every tree the file of its variant;
//   size_vs_singles     the first against the second;
//   single_tree_s       the time one tree takes to plant as a file of its own,
//                       on average over the variants (1,000 of them then take
//                       1,000 times as long).
// forest_1000_gpu places the trees by EXT_mesh_gpu_instancing, forest_1000_nodes
// by a node per tree.
//
// Goals: the forest written in a few seconds; its file a small share of the
// single files.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_trees.h"
#include "export/export_model.h"
#include "export/forest/forest_export.h"
#include "grow/growth.h"
#include "tree/leaf_shape.h"

#include "scratch_folder.h"

namespace {

using vimble::LevelList;
using vimble::forest::ForestInstancing;
using vimble::forest::ForestOptions;
using vimble::forest::ForestSpecies;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kSeed = 20240611;
constexpr int kTwigLevel = 3;
constexpr int16_t kLeavesPerTwig = 5;

vimble::bench::ScratchFolder& scratch() {
    static vimble::bench::ScratchFolder folder("vimble-forest-bench-");
    return folder;
}

std::vector<ForestSpecies> threeSpecies() {
    const struct {
        const char* name;
        int c1, c2, c3;
        int64_t count;
    } kinds[] = {
        {"small", 10, 10, 9, 334}, {"middle", 12, 10, 12, 333}, {"large", 15, 12, 10, 333}};
    std::vector<ForestSpecies> species;
    for (const auto& k : kinds) {
        ForestSpecies s;
        s.name = k.name;
        s.levels = vimble::bench::makeBenchLevels(k.c1, k.c2, k.c3);
        s.levels[kTwigLevel].LeafNumber = kLeavesPerTwig;
        vimble::InitLeafShapes(s.shapes);
        s.count = k.count;
        species.push_back(std::move(s));
    }
    return species;
}

ForestOptions forestOptions(ForestInstancing instancing) {
    ForestOptions options;
    options.width = options.depth = 400;
    options.spacing = 8;
    options.instancing = instancing;
    options.seed = kSeed;
    return options;
}

// The variants as files of their own: the bytes of every tree of the
// forest as a single file, and the time one such file takes.
struct Singles {
    uintmax_t bytes = 0;
    double seconds_each = 0;
};

Singles plantSingles(const std::vector<ForestSpecies>& species, const ForestOptions& options) {
    Singles singles;
    int files = 0;
    for (std::size_t s = 0; s < species.size(); ++s) {
        const ForestSpecies& sp = species[s];
        const int variants = static_cast<int>(std::min<int64_t>(options.variants, sp.count));
        for (int v = 0; v < variants; ++v) {
            const std::string path = scratch().file(sp.name + "_single.glb");
            const auto start = Clock::now();
            vimble::Random rnd(vimble::forest::variantSeed(options.seed, s, v));
            vimble::SegmentList segments;
            vimble::GrowTree(sp.levels, segments, rnd);
            vimble::ExportModel(vimble::ModelFormat::Glb, path, segments, sp.levels, sp.shapes, rnd,
                                options.plant);
            singles.seconds_each += std::chrono::duration<double>(Clock::now() - start).count();
            ++files;
            // Variant v stands for every variants-th tree of its species.
            const int64_t trees = sp.count / variants + (v < sp.count % variants ? 1 : 0);
            singles.bytes += static_cast<uintmax_t>(trees) * std::filesystem::file_size(path);
        }
    }
    singles.seconds_each /= files;
    return singles;
}

void forest1000(benchmark::State& state, ForestInstancing instancing) {
    const std::vector<ForestSpecies> species = threeSpecies();
    const ForestOptions options = forestOptions(instancing);
    const std::string path = scratch().file("forest.glb");
    for (auto _ : state)
        vimble::forest::ExportForest(path, species, options);
    const Singles singles = plantSingles(species, options);
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    state.counters["file_bytes"] = bytes;
    state.counters["single_files_bytes"] = static_cast<double>(singles.bytes);
    state.counters["size_vs_singles"] = bytes / static_cast<double>(singles.bytes);
    state.counters["single_tree_s"] = singles.seconds_each;
}

void BM_Forest1000Gpu(benchmark::State& state) {
    forest1000(state, ForestInstancing::kGpu);
}
void BM_Forest1000Nodes(benchmark::State& state) {
    forest1000(state, ForestInstancing::kNodes);
}

}  // namespace

BENCHMARK(BM_Forest1000Gpu)->Name("forest_1000_gpu")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Forest1000Nodes)
    ->Name("forest_1000_nodes")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
