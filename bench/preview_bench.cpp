// Speed of the shaded preview on the 30,000-branch benchmark tree with
// leaves on every twig: building its meshes, putting them into the graphics
// card's buffers (once per Grow), painting and uploading the bark and leaf
// pictures, and frames per second while it turns, at 1000 x 700 as the main
// window's view area is large.
//
// It needs a display with OpenGL 3.3. Started without one, it runs itself
// again under xvfb-run, where Mesa's software renderer (llvmpipe) draws:
// that is the slowest renderer a user can have, and the one every machine
// of ours has.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "bench_trees.h"
#include "export/pictures/bark_picture.h"
#include "export/pictures/leaf_picture.h"
#include "export/mesh/tree_mesh.h"
#include "grow/growth.h"
#include "tree/leaf_shape.h"
#include "ui/preview/preview_renderer.h"
#include "ui/preview/preview_textures.h"
#include "ui/preview/preview_view.h"

namespace {

constexpr uint64_t kGrowSeed = 20240611;
constexpr uint64_t kPlantSeed = 7;
constexpr int kTwigLevel = 3;
// The twigs are as long as their level's Length, so each gets about this
// many leaves.
constexpr int16_t kLeavesPerTwig = 6;
constexpr int kWidth = 1000;
constexpr int kHeight = 700;

struct BenchTree {
    vimble::LevelList levels;
    vimble::SegmentList segments;
    vimble::LeafShapes shapes{};
};

const BenchTree& tree30k() {
    static const BenchTree tree = [] {
        BenchTree t;
        t.levels = vimble::bench::benchTree30k();
        t.levels[kTwigLevel].LeafNumber = kLeavesPerTwig;
        t.levels[0].LeafType = 4;  // "4P simetric": two triangles a leaf
        vimble::InitLeafShapes(t.shapes);
        vimble::Random rnd(kGrowSeed);
        vimble::GrowTree(t.levels, t.segments, rnd);
        return t;
    }();
    return tree;
}

vimble::TreeMesh mesh30k() {
    const BenchTree& t = tree30k();
    return vimble::buildTreeMesh(t.segments, t.levels, t.shapes, vimble::Random(kPlantSeed));
}

void countMesh(benchmark::State& state, const vimble::TreeMesh& mesh) {
    const auto corners = mesh.wood.vertices.size() + mesh.leaves.vertices.size();
    const auto triangles = mesh.wood.triangleCount() + mesh.leaves.triangleCount();
    const auto bytes = corners * sizeof(vimble::MeshVertex) +
                       (mesh.wood.indices.size() + mesh.leaves.indices.size()) * sizeof(uint32_t);
    state.counters["leaves"] = static_cast<double>(mesh.leaves.polygons);
    state.counters["corners"] = static_cast<double>(corners);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The preview at the benchmark's size, shown and drawn once, with the tree.
struct ShownPreview {
    ShownPreview() {
        view.Zoom = 600 / 5.0;  // the tree is 5 units tall: 600 of 700 pixels
        preview.setView(view);
        preview.resize(kWidth, kHeight);
        preview.show();
        if (!QTest::qWaitForWindowExposed(&preview) || !preview.glAvailable())
            std::abort();
        renderer = preview.findChild<vimble::ui::PreviewRenderer*>();
        if (!renderer)
            std::abort();
        surface = renderer;
    }

    // Waits until the graphics side has done all it was given.
    void finish() {
        surface->makeCurrent();
        surface->context()->functions()->glFinish();
        surface->doneCurrent();
    }

    vimble::ui::PreviewView preview;
    vimble::ViewState view;
    vimble::ui::PreviewRenderer* renderer = nullptr;
    QOpenGLWidget* surface = nullptr;
};

void BM_BuildMesh30k(benchmark::State& state) {
    vimble::TreeMesh mesh;
    for (auto _ : state) {
        mesh = mesh30k();
        benchmark::DoNotOptimize(mesh.wood.vertices.data());
    }
    countMesh(state, mesh);
}

void BM_Upload30k(benchmark::State& state) {
    ShownPreview shown;
    const vimble::TreeMesh mesh = mesh30k();
    for (auto _ : state) {
        state.PauseTiming();
        vimble::TreeMesh copy = mesh;
        state.ResumeTiming();
        shown.preview.setTree(std::move(copy));
        shown.finish();
    }
    countMesh(state, mesh);
}

// What the pictures cost beside the buffers: painting the bark and its
// relief, which the preview does once for each OpenGL context, and the leaf
// picture of the tree's outline, which it paints again when the outline
// changes; then all three put into textures with their mipmaps.
void BM_PaintAndUploadPictures(benchmark::State& state) {
    ShownPreview shown;
    const vimble::TLeafShape& outline = tree30k().shapes[4];
    for (auto _ : state) {
        const vimble::BarkPictures bark = vimble::makeBarkPictures();
        const vimble::Picture leaf = vimble::makeLeafPicture(outline);
        shown.surface->makeCurrent();
        auto colour = vimble::ui::makeTexture(bark.colour, vimble::ui::TexelMeaning::kColour,
                                              QOpenGLTexture::Repeat);
        auto normal = vimble::ui::makeTexture(bark.normal, vimble::ui::TexelMeaning::kData,
                                              QOpenGLTexture::Repeat);
        auto leaf_texture = vimble::ui::makeTexture(leaf, vimble::ui::TexelMeaning::kColour,
                                                    QOpenGLTexture::ClampToEdge);
        shown.surface->context()->functions()->glFinish();
        colour.reset();
        normal.reset();
        leaf_texture.reset();
        shown.surface->doneCurrent();
    }
}

// One frame is a turn by a twentieth of a full circle, drawn and finished.
void BM_FramesTurning30k(benchmark::State& state) {
    ShownPreview shown;
    const vimble::TreeMesh mesh = mesh30k();
    shown.preview.setTree(mesh);
    shown.view.CurXYradians = static_cast<double>(state.range(0)) * std::numbers::pi / 10;
    shown.renderer->setLightWhileMoving(state.range(1) != 0);
    for (auto _ : state) {
        shown.view.CurZradians += std::numbers::pi / 10;
        shown.preview.setView(shown.view);
        benchmark::DoNotOptimize(shown.surface->grabFramebuffer().constBits());
    }
    countMesh(state, mesh);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BuildMesh30k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Upload30k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PaintAndUploadPictures)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// Tilt 0 (the default view) and 2 steps (a view from higher up); every
// frame in full, or light as while the user turns.
BENCHMARK(BM_FramesTurning30k)
    ->ArgNames({"tilt_steps", "light"})
    ->ArgsProduct({{0, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();

// Without a display the benchmark cannot draw: it starts itself again on an
// X server of its own.
void runOnADisplay(int argc, char** argv) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return;
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                            const_cast<char*>("-s"), const_cast<char*>("-screen 0 1280x1024x24")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp("xvfb-run", args.data());
    std::perror("preview_bench: xvfb-run");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    runOnADisplay(argc, argv);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
