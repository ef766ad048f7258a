// The window's wireframe against the drawing it replaced, pixel for pixel:
// the projection in doubles and the hairlines shared out among threads must
// set exactly the pixels the long double projection and the line-by-line
// drawing set, in every view and on every kind of painter the program uses.

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "grow/growth.h"
#include "tree/error.h"
#include "tree/level_list.h"
#include "tree/profile.h"
#include "tree/random.h"
#include "ui/platform/qt_canvas.h"
#include "view/wireframe.h"
#include "wireframe_reference.h"

namespace vimble::ui::testing {
namespace {

constexpr double kPi = std::numbers::pi;

// A tree of 1 + c1 + c1 c2 + c1 c2 c3 branches that spreads like a real one,
// its levels' counts fixed so that its size is known.
SegmentList grownTree(int c1, int c2, int c3, uint64_t seed) {
    LevelList levels;
    const int counts[] = {c1, c2, c3, 0};
    for (int i = 0; i < 4; ++i) {
        levels.AddLevel(0.3L);
        TLevel& lv = levels[i];
        lv.LengthNoise = 0;
        lv.ChildMin = static_cast<int16_t>(counts[i]);
        lv.ChildMax = static_cast<int16_t>(counts[i]);
        if (i > 0) {
            ConstProfile(lv.StartAngleProfile, 140);
            ConstProfile(lv.LengthProfile, 200);
            lv.Length = 5.0 / (i + 1);
        }
    }
    SegmentList segments;
    Random rnd(seed);
    GrowTree(levels, segments, rnd);
    return segments;
}

// How two pictures differ: empty when alike, else the count of differing
// pixels and the first of them.
std::string difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return "sizes differ";
    int64_t count = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = QPoint(x, y);
        }
    }
    if (count == 0)
        return "";
    std::ostringstream out;
    out << count << " pixels differ, the first at (" << first.x() << ", " << first.y() << ")";
    return out.str();
}

using Paint = std::function<void(QPainter&)>;

// A picture of `size`, grey until `paint` draws on it.
QImage picture(QSize size, QImage::Format format, const Paint& paint) {
    QImage image(size, format);
    image.fill(Qt::gray);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

Paint drawnBefore(const SegmentList& segments, const ViewState& view, ViewSize size) {
    return [&segments, view, size](QPainter& painter) {
        reference::referenceDrawTree(painter, segments, view, size);
    };
}

Paint drawnNow(const SegmentList& segments, const ViewState& view, ViewSize size, int threads) {
    return [&segments, view, size, threads](QPainter& painter) {
        QtCanvas canvas(painter, threads);
        DrawTree(canvas, segments, view, size);
    };
}

std::string describe(const ViewState& v, ViewSize size) {
    std::ostringstream out;
    out << "turn " << v.CurZradians << ", tilt " << v.CurXYradians << ", zoom "
        << static_cast<double>(v.Zoom) << ", offset " << v.OffsetX << " " << v.OffsetY << ", width "
        << v.DrawWidth << ", " << size.W << " x " << size.H;
    return out.str();
}

// Several hundred views of a small tree: turns all round and far beyond,
// tilts level, steep and upside down, zooms from a speck to branches many
// pixels thick, the picture shifted, odd and even sizes, pens as thick as
// the segments and hairlines only. The hairlines are shared among two to
// five threads whatever their number, so that the layers are tried on
// every view.
TEST(WireframePixels, SameAsBeforeInEveryViewOfASmallTree) {
    const SegmentList tree = grownTree(8, 6, 5, 31);
    ASSERT_GT(tree.size(), 2000u);
    std::mt19937_64 pick(5);
    const auto uniform = [&pick](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(pick);
    };
    const double turns[] = {0, kPi / 2, kPi, -kPi / 3, 2 * kPi, 1e3};
    const double tilts[] = {0, kPi / 2, kPi, -0.4, 3.0};
    const long double zooms[] = {10, 70, 1.5, 4, 33.3L, 140, 250};
    const ViewSize sizes[] = {{400, 300}, {301, 227}, {160, 480}};
    int drawn = 0;
    for (int i = 0; i < 300; ++i) {
        ViewState view;
        view.CurZradians = i % 4 == 0 ? turns[i % std::size(turns)] : uniform(-7, 7);
        view.CurXYradians = i % 5 == 0 ? tilts[i % std::size(tilts)] : uniform(-3.5, 3.5);
        view.Zoom = i % 3 == 0 ? zooms[i % std::size(zooms)] : uniform(1, 120);
        view.OffsetX = i % 6 == 0 ? 0 : uniform(-120, 120);
        view.OffsetY = i % 6 == 0 ? 0 : uniform(-40, 160);
        view.DrawWidth = i % 2 == 0;
        const ViewSize size = sizes[i % std::size(sizes)];
        const QSize qsize(size.W, size.H);
        // A view too large for 16 bits is an error both ways; it is left to
        // the projection's tests.
        QImage before;
        try {
            before =
                picture(qsize, QImage::Format_ARGB32_Premultiplied, drawnBefore(tree, view, size));
        } catch (const Error&) {
            continue;
        }
        const QImage now = picture(qsize, QImage::Format_ARGB32_Premultiplied,
                                   drawnNow(tree, view, size, 2 + i % 4));
        ASSERT_EQ(difference(before, now), "") << "view " << i << ": " << describe(view, size);
        ++drawn;
    }
    EXPECT_GT(drawn, 250);
}

// The large tree, as the window draws it: threads as the machine has.
TEST(WireframePixels, SameAsBeforeInViewsOfTheLargeTree) {
    const SegmentList tree = grownTree(30, 30, 32, 20240601);
    ASSERT_GT(tree.size(), 350000u);
    const struct {
        double turn, tilt;
        long double zoom;
        double offset_x, offset_y;
        bool width;
    } views[] = {
        {0, 0, 10, 0, 0, true},
        {0, 0, 70, 0, 0, true},
        {0, 0, 70, 0, 0, false},
        {0.7, 0.35, 70, 0, 0, true},
        {2.0, -0.6, 42.5L, 35.5, -20, false},
        {-1.2, 3.0, 130, 120, 300, true},
        {5.5, 1.2, 10.3L, -4, 7, false},
    };
    const ViewSize size{1000, 700};
    for (const auto& v : views) {
        ViewState view;
        view.CurZradians = v.turn;
        view.CurXYradians = v.tilt;
        view.Zoom = v.zoom;
        view.OffsetX = v.offset_x;
        view.OffsetY = v.offset_y;
        view.DrawWidth = v.width;
        const QSize qsize(size.W, size.H);
        const QImage before =
            picture(qsize, QImage::Format_ARGB32_Premultiplied, drawnBefore(tree, view, size));
        const QImage now =
            picture(qsize, QImage::Format_ARGB32_Premultiplied, drawnNow(tree, view, size, 0));
        EXPECT_EQ(difference(before, now), "") << describe(view, size);
    }
}

// The painters the program hands the canvas besides a plain picture: one
// shifted (the command line's framed pictures), one clipped to a region of
// two parts, one on a picture of another pixel format, and a widget painted
// through its window (a redirected painter with the window system's clip).
TEST(WireframePixels, SameAsBeforeOnShiftedClippedAndWidgetPainters) {
    const SegmentList tree = grownTree(8, 6, 5, 31);
    ViewState view;
    view.CurZradians = 0.8;
    view.CurXYradians = 0.3;
    view.Zoom = 45;
    view.DrawWidth = true;
    const ViewSize size{400, 300};
    const QSize picture_size(460, 340);
    const auto shifted = [](const Paint& paint) {
        return [paint](QPainter& painter) {
            painter.translate(30, -12);
            paint(painter);
        };
    };
    const auto clipped = [](const Paint& paint) {
        return [paint](QPainter& painter) {
            painter.setClipRegion(QRegion(20, 10, 150, 200) + QRegion(200, 120, 180, 170));
            paint(painter);
        };
    };
    for (const int threads : {3, 0}) {
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
            for (const bool shift : {false, true}) {
                for (const bool clip : {false, true}) {
                    Paint before = drawnBefore(tree, view, size);
                    Paint now = drawnNow(tree, view, size, threads);
                    if (clip) {
                        before = clipped(before);
                        now = clipped(now);
                    }
                    if (shift) {
                        before = shifted(before);
                        now = shifted(now);
                    }
                    EXPECT_EQ(difference(picture(picture_size, format, before),
                                         picture(picture_size, format, now)),
                              "")
                        << "threads " << threads << ", format " << format << ", shifted " << shift
                        << ", clipped " << clip;
                }
            }
        }
    }

    // A widget inside a window-sized picture, rendered at an offset and
    // through a region as a partly uncovered window repaints it.
    struct TreeWidget : QWidget {
        Paint paint;
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            paint(painter);
        }
    };
    for (const int threads : {3, 0}) {
        QImage pictures[2];
        for (int k = 0; k < 2; ++k) {
            TreeWidget widget;
            widget.resize(size.W, size.H);
            widget.paint =
                k == 0 ? drawnBefore(tree, view, size) : drawnNow(tree, view, size, threads);
            pictures[k] = QImage(picture_size, QImage::Format_RGB32);
            pictures[k].fill(Qt::gray);
            widget.render(&pictures[k], QPoint(17, 9),
                          QRegion(0, 0, 250, 300) + QRegion(260, 40, 140, 100));
        }
        EXPECT_EQ(difference(pictures[0], pictures[1]), "") << "widget, threads " << threads;
    }
}

}  // namespace
}  // namespace vimble::ui::testing
