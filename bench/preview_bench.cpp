// Speed of the shaded preview on the 30,000-branch benchmark tree with
// leaves on every twig: building its meshes and its light level, putting
// them into the graphics card's buffers (once per Grow), painting and
// uploading the bark and leaf pictures, frames per second while it turns
// and in the wind, at 1000 x 700 as the main window's view area is large,
// and the longest time a switch to the preview keeps the window from its
// events.
//
// It needs a display with OpenGL 3.3. Started without one, it runs itself
// again under xvfb-run, where Mesa's software renderer (llvmpipe) draws:
// that is the slowest renderer a user can have, and the one every machine
// of ours has.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "bench_trees.h"
#include "export/mesh/tree_mesh.h"
#include "export/pictures/leaf_picture.h"
#include "grow/growth.h"
#include "tree/leaf_shape.h"
#include "ui/preview/prepared_tree.h"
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

// As the preview's thread makes it: the meshes, the light level and, when
// asked for, the wind data.
vimble::ui::PreparedTree prepared30k(bool wind = false) {
    const BenchTree& t = tree30k();
    return vimble::ui::prepareTree(t.segments, t.levels, t.shapes, vimble::Random(kPlantSeed),
                                   vimble::LeafForm::kOutline, wind);
}

void countLight(benchmark::State& state, const vimble::ui::PreparedTree& tree) {
    state.counters["light_triangles"] =
        static_cast<double>(tree.light_wood.triangleCount() + tree.light_leaves.triangleCount());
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

// Runs the event loop until `done`, waking for each event rather than in
// rounds, so as not to add waits of its own to what StallProbe measures.
template <typename Done>
void runEventsUntil(Done done) {
    QTimer wake;
    wake.start(50);
    const QDeadlineTimer deadline(60'000);
    while (!done()) {
        if (deadline.hasExpired())
            std::abort();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Until the preview shows its tree in full.
void waitUntilDrawn(vimble::ui::PreviewView& preview) {
    runEventsUntil([&] { return !preview.busy(); });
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

// The buffers filled slice by slice between the window's events, until the
// last slice is in.
void BM_Upload30k(benchmark::State& state) {
    ShownPreview shown;
    const vimble::ui::PreparedTree prepared = prepared30k();
    for (auto _ : state) {
        state.PauseTiming();
        vimble::ui::PreparedTree copy = prepared;
        state.ResumeTiming();
        shown.renderer->setTree(std::move(copy));
        runEventsUntil([&] { return shown.renderer->uploadPercent() >= 100; });
        shown.finish();
    }
    countMesh(state, prepared.mesh);
}

// All the thread that meshes does: buildTreeMesh and beside it the
// skeleton of the light level, then the light level, the grid and the leaf
// picture; with the wind data's walk as well (wind:1).
void BM_PrepareTree30k(benchmark::State& state) {
    vimble::ui::PreparedTree prepared;
    for (auto _ : state) {
        prepared = prepared30k(state.range(0) != 0);
        benchmark::DoNotOptimize(prepared.light_wood.indices.data());
    }
    countLight(state, prepared);
}

// What the pictures cost beside the buffers: painting the bark and its
// relief, which the preview does once beside the window's thread, and the
// leaf picture of the tree's outline, which the meshing thread paints with
// each tree, with their mipmaps; then all three put into textures.
void BM_PaintAndUploadPictures(benchmark::State& state) {
    ShownPreview shown;
    const vimble::TLeafShape& outline = tree30k().shapes[4];
    for (auto _ : state) {
        const vimble::ui::BarkMips bark = vimble::ui::prepareBark();
        const vimble::ui::MipPictures leaf = vimble::ui::mipPictures(
            vimble::makeLeafPicture(outline), vimble::ui::TexelMeaning::kColour);
        shown.surface->makeCurrent();
        auto colour = vimble::ui::makeTexture(bark.colour, QOpenGLTexture::Repeat);
        auto normal = vimble::ui::makeTexture(bark.normal, QOpenGLTexture::Repeat);
        auto leaf_texture = vimble::ui::makeTexture(leaf, QOpenGLTexture::ClampToEdge);
        shown.surface->context()->functions()->glFinish();
        colour.reset();
        normal.reset();
        leaf_texture.reset();
        shown.surface->doneCurrent();
    }
}

// One frame is a turn by a twentieth of a full circle, drawn and finished:
// the light level (light:1), or the full tree at once (light:0), which the
// preview shows once the view stands still.
void BM_FramesTurning30k(benchmark::State& state) {
    ShownPreview shown;
    const BenchTree& t = tree30k();
    shown.preview.showTreeOf(t.segments, t.levels, t.shapes, vimble::Random(kPlantSeed));
    waitUntilDrawn(shown.preview);
    shown.view.CurXYradians = static_cast<double>(state.range(0)) * std::numbers::pi / 10;
    shown.renderer->setLightWhileMoving(state.range(1) != 0);
    for (auto _ : state) {
        shown.view.CurZradians += std::numbers::pi / 10;
        shown.preview.setView(shown.view);
        benchmark::DoNotOptimize(shown.surface->grabFramebuffer().constBits());
    }
    countMesh(state, shown.renderer->tree());
    state.counters["threads"] = shown.renderer->pictureThreads();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The wind's frames: the light level moved by its wind data, a thirtieth of
// a second on each.
void BM_FramesInTheWind30k(benchmark::State& state) {
    ShownPreview shown;
    const BenchTree& t = tree30k();
    shown.preview.setWind(true);
    shown.preview.showTreeOf(t.segments, t.levels, t.shapes, vimble::Random(kPlantSeed));
    waitUntilDrawn(shown.preview);
    double seconds = 0;
    for (auto _ : state) {
        seconds += 1.0 / 30;
        shown.preview.setWindTime(seconds);
        benchmark::DoNotOptimize(shown.surface->grabFramebuffer().constBits());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The window's thread between two turns of its event loop: a timer that
// asks for every few milliseconds notes the longest wait for it, which is
// the longest the window has stood still.
class StallProbe {
  public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        last_ = Clock::now();
        longest_ = {};
        timer_.start();
    }
    // A step run outside the event loop, such as the switch's own handler.
    template <typename Step>
    void run(Step step) {
        tick();
        step();
        tick();
    }
    double longestMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kTickMs = 4;
    void tick() {
        const Clock::time_point now = Clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration longest_{};
};

// The main window's way: the preview made hidden with the window, the window
// shown; a switch shows the preview and hands it the grown tree.
struct WindowWithPreview {
    WindowWithPreview() {
        window.resize(kWidth, kHeight);
        preview = new vimble::ui::PreviewView(&window);
        preview->setGeometry(0, 0, kWidth, kHeight);
        preview->hide();
        view.Zoom = 600 / 5.0;
        preview->setView(view);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) || !preview->glAvailable())
            std::abort();
    }
    QWidget window;
    vimble::ui::PreviewView* preview = nullptr;
    vimble::ViewState view;
};

// The longest step of the window's thread from the first switch to the
// preview until it shows the tree in full (the time, and the worst of the
// runs in first_worst_ms), and of showing it another tree while it is shown
// (again_worst_ms); to_full_ms is how long the first switch takes to the full
// picture.
void BM_SwitchLongestStep30k(benchmark::State& state) {
    const BenchTree& t = tree30k();
    double first_worst = 0;
    double again_worst = 0;
    double to_full = 0;
    for (auto _ : state) {
        WindowWithPreview shown;
        StallProbe probe;
        probe.start();
        const auto start = std::chrono::steady_clock::now();
        probe.run([&] {
            shown.preview->show();
            shown.preview->showTreeOf(t.segments, t.levels, t.shapes, vimble::Random(kPlantSeed));
        });
        waitUntilDrawn(*shown.preview);
        to_full +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const double first = probe.longestMs();
        first_worst = std::max(first_worst, first);

        probe.start();
        probe.run([&] {
            shown.preview->showTreeOf(t.segments, t.levels, t.shapes,
                                      vimble::Random(kPlantSeed + 1));
        });
        waitUntilDrawn(*shown.preview);
        again_worst = std::max(again_worst, probe.longestMs());
        state.SetIterationTime(first / 1000);
    }
    state.counters["first_worst_ms"] = first_worst;
    state.counters["again_worst_ms"] = again_worst;
    state.counters["to_full_ms"] = to_full / static_cast<double>(state.iterations());
}

BENCHMARK(BM_BuildMesh30k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Upload30k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PrepareTree30k)
    ->ArgName("wind")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_PaintAndUploadPictures)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// Tilt 0 (the default view) and 2 steps (a view from higher up); every
// frame in full, or light as while the user turns.
BENCHMARK(BM_FramesTurning30k)
    ->ArgNames({"tilt_steps", "light"})
    ->ArgsProduct({{0, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();
BENCHMARK(BM_FramesInTheWind30k)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BM_SwitchLongestStep30k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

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
