#include "ui/file_page/sample_picture.h"

#include <QPainter>
#include <algorithm>
#include <cassert>
#include <cstdint>

#include "grow/segment.h"
#include "tree/error.h"
#include "ui/level_page/grow_seed.h"
#include "ui/platform/qt_canvas.h"
#include "view/fit.h"
#include "view/view_state.h"
#include "view/wireframe.h"

namespace vimble::ui {

namespace {

// Any seed does for a sample judged with none; a fixed one keeps the picture.
constexpr uint64_t kSeedOfUnjudgedSamples = 1;

}  // namespace

QImage drawSamplePicture(const SampleTree& tree, QSize size) {
    assert(size.width() > 0 && size.height() > 0);
    // The view's sizes are 16-bit, as the window's area is.
    assert(size.width() <= INT16_MAX && size.height() <= INT16_MAX);
    SegmentList segments;
    growFromSeed(tree.levels, segments, tree.seed.value_or(kSeedOfUnjudgedSamples));

    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        throw Error(kOutOfMemory);
    picture.fill(Qt::white);
    const ViewSize view_size{static_cast<int16_t>(size.width()),
                             static_cast<int16_t>(size.height())};
    ViewState view;
    const int margin = std::max(2, std::min(size.width(), size.height()) / 25);
    const std::optional<ViewFrame> frame = fitView(segments, view, view_size, margin);
    if (!frame)
        return picture;  // nothing to draw: a white picture
    view.Zoom = frame->zoom;
    view.OffsetX = frame->offset_x;
    view.OffsetY = frame->offset_y;
    QPainter painter(&picture);
    QtCanvas canvas(painter);
    DrawTree(canvas, segments, view, view_size);
    return picture;
}

}  // namespace vimble::ui
