// The impostor of the 30k benchmark tree with leaves on every twig (as the
// shaded preview's benchmark has it): its meshes rendered into the atlas of
// three side views and the top view, on one thread and on as many as the
// machine's cores give. The meshes and the program's own pictures are made
// once, outside the timing; what is timed is makeImpostor itself.
//
// Each run also reports peak_heap_bytes, the heap the impostor takes beyond
// the meshes, beside mesh_bytes, what the meshes themselves hold.
//
// Goal: well under a second for the 1024-pixel atlas of the 30k tree on 15
// cores (BM_Impostor30k/1024/0/3).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_trees.h"
#include "export/impostor/tree_impostor.h"
#include "export/mesh/tree_mesh.h"
#include "export/pictures/bark_picture.h"
#include "export/pictures/leaf_picture.h"
#include "grow/growth.h"
#include "tree/leaf_shape.h"

#include "heap_counter.h"

namespace {

constexpr uint64_t kGrowSeed = 20240611;
constexpr uint64_t kPlantSeed = 7;
constexpr int kTwigLevel = 3;
constexpr int16_t kLeavesPerTwig = 6;

struct BenchMesh {
    vimble::TreeMesh mesh;
    vimble::Picture bark;
    vimble::Picture leaf;
};

BenchMesh leafyMesh(vimble::LevelList (*make_levels)()) {
    vimble::LevelList levels = make_levels();
    levels[kTwigLevel].LeafNumber = kLeavesPerTwig;
    levels[0].LeafType = 4;  // "4P simetric": two triangles a leaf
    vimble::LeafShapes shapes{};
    vimble::InitLeafShapes(shapes);
    vimble::Random rnd(kGrowSeed);
    vimble::SegmentList segments;
    vimble::GrowTree(levels, segments, rnd);
    BenchMesh b;
    b.mesh = vimble::buildTreeMesh(segments, levels, shapes, vimble::Random(kPlantSeed));
    b.bark = vimble::makeBarkPictures().colour;
    b.leaf = vimble::makeLeafPicture(b.mesh.leaf_outline);
    return b;
}

const BenchMesh& mesh1k() {
    static const BenchMesh m = leafyMesh(vimble::bench::benchTree1k);
    return m;
}

const BenchMesh& mesh30k() {
    static const BenchMesh m = leafyMesh(vimble::bench::benchTree30k);
    return m;
}

// Arguments: the atlas's side in pixels, the threads (0: the machine's
// cores) and the samples per pixel each way (the impostor's default is 3).
void impostorOf(benchmark::State& state, const BenchMesh& (*tree)()) {
    const BenchMesh& b = tree();
    vimble::ImpostorOptions options;
    options.atlas_size = static_cast<int>(state.range(0));
    const auto workers = static_cast<unsigned>(state.range(1));
    options.samples = static_cast<int>(state.range(2));
    for (auto _ : state) {
        vimble::Impostor impostor = vimble::makeImpostor(
            b.mesh, vimble::ImpostorPictures{&b.bark, &b.leaf}, options, workers);
        benchmark::DoNotOptimize(impostor.atlas.rgba.data());
    }
    state.counters["triangles"] =
        static_cast<double>(b.mesh.wood.triangleCount() + b.mesh.leaves.triangleCount());
    state.counters["atlas_pixels"] = static_cast<double>(options.atlas_size) * options.atlas_size;
    // One more, untimed, for the heap it takes beyond the tree's meshes.
    HeapCounters& heap = heapCounters();
    const std::size_t before = heap.current.load();
    heap.peak.store(before);
    const vimble::Impostor impostor =
        vimble::makeImpostor(b.mesh, vimble::ImpostorPictures{&b.bark, &b.leaf}, options, workers);
    state.counters["peak_heap_bytes"] = static_cast<double>(heap.peak.load() - before);
    state.counters["mesh_bytes"] = static_cast<double>(
        (b.mesh.wood.vertices.size() + b.mesh.leaves.vertices.size()) * sizeof(vimble::MeshVertex) +
        (b.mesh.wood.indices.size() + b.mesh.leaves.indices.size()) * sizeof(uint32_t));
}

void BM_Impostor1k(benchmark::State& state) {
    impostorOf(state, mesh1k);
}
void BM_Impostor30k(benchmark::State& state) {
    impostorOf(state, mesh30k);
}

}  // namespace

BENCHMARK(BM_Impostor1k)->Args({1024, 0, 3})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Impostor30k)
    ->Args({1024, 0, 3})
    ->Args({1024, 1, 3})
    ->Args({1024, 0, 4})
    ->Args({2048, 0, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
