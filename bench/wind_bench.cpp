// What the wind data costs: the 30k benchmark tree with five leaves on every
// twig (as model_bench plants it), meshed once as a writer meshes it.
//   tree_wind     the one pass over the segments before meshing (TreeWind);
//   walk/plain    a walk of the mesh whose visitor lays every ring corner
//                 and leaf corner out as floats, as a writer's rows;
//   walk/wind     the same walk with each vertex's wind laid out beside it
//                 too: RGBA8 channels and both pivots as floats, found through
//                 the leaves' anchors and the branch chain.
// Each reports ns_per_vertex over the wood and leaf corners, and walk/wind
// the bytes the three attributes add to the glb file of the tree
// (glb_wind_bytes, 28 a vertex). The wind's cost is walk/wind - walk/plain
// plus tree_wind, and the writing of those bytes; beside the glb plant of
// the same tree (model_bench Glb_30k) it must stay within 15 %.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "bench_trees.h"
#include "export/mesh/mesh_source.h"
#include "export/wind/mesh_wind.h"
#include "export/wind/tree_wind.h"
#include "export/wind/wind_layout.h"
#include "grow/growth.h"
#include "tree/leaf_shape.h"

namespace {

using vimble::LevelList;
using vimble::Random;
using vimble::SegmentList;
using vimble::TPoint3D;

constexpr uint64_t kSeed = 20240611;
constexpr int kTwigLevel = 3;
constexpr int16_t kLeavesPerTwig = 5;

struct BenchTree {
    LevelList levels;
    SegmentList segments;
    vimble::LeafShapes shapes;
    Random after_growth{0};
};

const BenchTree& tree30k() {
    static const BenchTree tree = [] {
        BenchTree t;
        t.levels = vimble::bench::benchTree30k();
        t.levels[kTwigLevel].LeafNumber = kLeavesPerTwig;
        vimble::InitLeafShapes(t.shapes);
        Random rnd(kSeed);
        vimble::GrowTree(t.levels, t.segments, rnd);
        t.after_growth = rnd;
        return t;
    }();
    return tree;
}

// The rows a writer would spell: positions, and with wind the colour and
// the pivots. Like a writer's blocks they are handed over (here: dropped)
// every few thousand corners, so they stay in the cache and take no fresh
// memory; what is measured is the work, not the page faults of 100 MB.
struct WindRow {
    std::array<uint8_t, 4> colour;
    std::array<float, 3> pivot;
    std::array<float, 3> parent_pivot;
};

struct Rows {
    std::vector<std::array<float, 3>> positions;
    std::vector<WindRow> wind;
    int64_t handed_over = 0;

    // After each branch and leaf.
    void handOver() {
        if (positions.size() < 8192)
            return;
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(wind.data());
        handed_over += static_cast<int64_t>(positions.size());
        positions.clear();
        wind.clear();
    }
    int64_t total() const { return handed_over + static_cast<int64_t>(positions.size()); }
};

std::array<float, 3> floats(const TPoint3D& p) {
    return {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
}

// Worked out once for a ring, or for a leaf, whose corners then copy it.
WindRow windRow(const vimble::WindVertex& w) {
    const std::array<float, 4> c = vimble::windColour(w.channels, vimble::WindLayout::kStandard);
    return {{vimble::toUnorm8(c[0]), vimble::toUnorm8(c[1]), vimble::toUnorm8(c[2]),
             vimble::toUnorm8(c[3])},
            floats(w.pivot),
            floats(w.parent_pivot)};
}

class PlainRows final : public vimble::MeshVisitor {
  public:
    explicit PlainRows(Rows& rows) : rows_(rows) {}
    void woodBranch(const vimble::WoodBranch& b) override {
        for (const TPoint3D& p : b.corners)
            rows_.positions.push_back(floats(p));
        rows_.handOver();
    }
    void leaf(std::span<const TPoint3D> points) override {
        for (const TPoint3D& p : points)
            rows_.positions.push_back(floats(p));
        rows_.handOver();
    }

  private:
    Rows& rows_;
};

class WindRows final : public vimble::MeshVisitor {
  public:
    WindRows(Rows& rows, const vimble::TreeWind& wind) : rows_(rows), wind_(wind) {}
    void leafAnchor(const vimble::LeafAnchor& anchor) override { wind_.anchor(anchor); }
    void woodBranch(const vimble::WoodBranch& b) override {
        wind_.rings(b, rings_);
        const auto sides = static_cast<std::size_t>(b.sides);
        for (std::size_t r = 0; r < rings_.size() && sides > 0; ++r) {
            const WindRow row = windRow(rings_[r]);
            for (std::size_t k = r * sides; k < (r + 1) * sides; ++k) {
                rows_.positions.push_back(floats(b.corners[k]));
                rows_.wind.push_back(row);
            }
        }
        rows_.handOver();
    }
    void leaf(std::span<const TPoint3D> points) override {
        const vimble::LeafWind w = wind_.leaf(points);
        WindRow row = windRow(w.stalk);
        for (std::size_t j = 0; j < points.size(); ++j) {
            rows_.positions.push_back(floats(points[j]));
            row.colour[3] = vimble::toUnorm8(w.flutter[j]);
            rows_.wind.push_back(row);
        }
        rows_.handOver();
    }

  private:
    Rows& rows_;
    vimble::MeshWind wind_;
    std::vector<vimble::WindVertex> rings_;
};

void treeWind(benchmark::State& state) {
    const BenchTree& t = tree30k();
    double longest = 0;
    for (auto _ : state) {
        const vimble::TreeWind wind(t.segments, t.levels);
        longest = wind.longestReach();
        benchmark::ClobberMemory();
    }
    state.counters["segments"] = static_cast<double>(t.segments.size());
    state.counters["longest_reach"] = longest;
}

void walk(benchmark::State& state, bool with_wind) {
    const BenchTree& t = tree30k();
    const vimble::TreeWind wind(t.segments, t.levels);
    int64_t vertices = 0;
    int64_t glb_vertices = 0;
    for (auto _ : state) {
        Rows rows;
        vimble::MeshSource source(t.segments, t.levels, t.shapes, t.after_growth);
        if (with_wind) {
            WindRows visitor(rows, wind);
            source.walk(vimble::kWoodCorners | vimble::kLeaves | vimble::kLeafAnchors, visitor);
        } else {
            PlainRows visitor(rows);
            source.walk(vimble::kWoodCorners | vimble::kLeaves, visitor);
        }
        vertices = rows.total();
        // A glb file has a seam column on every ring and a copy of the ring
        // under each cap.
        glb_vertices = source.woodVertexCount() + source.seamCorners() + 2 * source.capCorners() +
                       source.leafPoints() * source.leafTotal();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    if (with_wind) {
        // What the file takes for it: RGBA8 and two float pivots a vertex.
        state.counters["glb_vertices"] = static_cast<double>(glb_vertices);
        state.counters["glb_wind_bytes"] =
            static_cast<double>(glb_vertices) * static_cast<double>(sizeof(WindRow));
    }
    state.counters["ns_per_vertex"] = benchmark::Counter(
        static_cast<double>(vertices) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(treeWind)->Name("tree_wind/30k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(walk, plain_30k, false)->Name("walk/plain/30k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(walk, wind_30k, true)->Name("walk/wind/30k")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
