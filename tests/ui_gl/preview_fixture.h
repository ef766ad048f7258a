#pragma once
// A small grown tree with leaves, and how the preview's colours are told
// apart in a picture: bark is brown (red over green over blue), leaves are
// green, the ground grid and the background are grey.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <cstdint>

#include "grow/growth.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/profile.h"
#include "tree/random.h"
#include "ui/preview/preview_renderer.h"
#include "ui/preview/preview_view.h"
#include "view/wireframe.h"

namespace vimble::ui::testing {

inline bool isBark(QColor c) {
    return c.red() > c.green() + 4 && c.green() > c.blue() + 3;
}

inline bool isLeaf(QColor c) {
    return c.green() > c.red() + 8 && c.green() > c.blue() + 8;
}

// Whether a pixel within `radius` of (x, y) passes `test`.
template <typename Test>
bool near(const QImage& image, ScreenPoint at, int radius, Test test) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = at.x + dx;
            const int y = at.y + dy;
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
                test(image.pixelColor(x, y)))
                return true;
        }
    return false;
}

template <typename Test>
int countPixels(const QImage& image, Test test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// Three levels of the defaults, with leaves of 0.8 on the last; the
// trees below set their numbers, then grow().
struct GrownTree {
    GrownTree() {
        InitLeafShapes(shapes);
        for (int i = 0; i < 3; ++i)
            levels.AddLevel(GeneratorSettings{}.Deviation);
        levels[2].LeafSize = 0.8;
    }

    // Grows the tree from `seed`, so that it is the same on every run.
    void grow(uint64_t seed) {
        Random grow_rnd(seed);
        GrowTree(levels, segments, grow_rnd);
        for (const TSegment& s : segments)
            top = std::max(top, s.EndPoint.Z);
    }

    LevelList levels;
    SegmentList segments;
    LeafShapes shapes{};
    double top = 0;
};

// A trunk with four branches, each with three twigs; the twigs carry the
// leaves.
struct SmallTree : GrownTree {
    SmallTree() {
        levels[0].ChildMin = levels[0].ChildMax = 4;
        levels[1].ChildMin = levels[1].ChildMax = 3;
        levels[2].LeafNumber = 12;
        levels[0].LeafType = 5;  // "4P simetric wide"
        grow(11);
    }
};

// Enough twigs (4,000) to pass the triangles above which the preview
// draws a tree light while its view moves and in steps once it is still.
struct LargeTree : GrownTree {
    LargeTree() {
        levels[0].ChildMin = levels[0].ChildMax = 50;
        levels[1].ChildMin = levels[1].ChildMax = 80;
        levels[2].LeafNumber = 4;
        grow(5);
    }
};

// A preview for each test, with its OpenGL part; the test fails where no
// OpenGL context can be had.
class PreviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!preview_.glAvailable())
            GTEST_FAIL() << "no OpenGL 3.3 context on this display; run under xvfb-run";
        renderer_ = preview_.findChild<PreviewRenderer*>();
        ASSERT_NE(renderer_, nullptr);
    }
    PreviewView preview_;
    PreviewRenderer* renderer_ = nullptr;
};

// How many pixels of two pictures of a size differ.
inline int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// Runs the event loop until `preview` shows its last tree and view in full:
// meshed on its thread, loaded in slices, drawn.
inline void waitUntilDrawn(PreviewView& preview) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.busy(); }, 30'000))
        << "the preview did not finish its tree";
}

// Shows `preview` as a window of its own and waits until it is drawn.
inline void showAndWait(PreviewView& preview, int w, int h) {
    preview.resize(w, h);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    waitUntilDrawn(preview);
    QCoreApplication::processEvents();
}

}  // namespace vimble::ui::testing
