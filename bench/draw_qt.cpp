// Drawing speed of the wireframe: a tree of about 30,000 branches drawn onto
// a 1000 x 700 image through the window's canvas, as a redraw of the main
// window does. Reported as segments drawn per second.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "bench_trees.h"
#include "grow/growth.h"
#include "tree/random.h"
#include "ui/platform/qt_canvas.h"
#include "view/wireframe.h"

namespace {

// Arguments: the zoom, and 1 to draw lines as thick as the segments.
void BM_DrawTree30k(benchmark::State& state) {
    const vimble::LevelList levels = vimble::bench::benchTree30k();
    vimble::SegmentList segments;
    vimble::Random rnd(20240601);
    vimble::GrowTree(levels, segments, rnd);

    vimble::ViewState view;
    view.Zoom = static_cast<long double>(state.range(0));
    view.DrawWidth = state.range(1) != 0;
    const vimble::ViewSize size{1000, 700};
    QImage image(size.W, size.H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        vimble::ui::QtCanvas canvas(painter);
        vimble::DrawTree(canvas, segments, view, size);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    const auto drawn = static_cast<int64_t>(segments.size() - 1);
    state.SetItemsProcessed(state.iterations() * drawn);
    state.counters["segments"] = static_cast<double>(drawn);
    state.counters["segments/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * drawn), benchmark::Counter::kIsRate);
}

// Zoom 10 is the program's default; at zoom 70 the tree fills the image's
// height and its trunk is seven pixels wide.
BENCHMARK(BM_DrawTree30k)
    ->ArgNames({"zoom", "width"})
    ->ArgsProduct({{10, 70}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs the GUI application (fonts, image formats) but no screen.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
