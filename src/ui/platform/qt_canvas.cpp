#include "ui/platform/qt_canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPen>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

namespace vimble::ui {

namespace {

// Below this many hairlines a thread draws faster alone than with helpers:
// each layer costs clearing, merging and its share of laying over.
constexpr std::size_t kLinesPerLayer = 20000;
// Beyond this the merging of the layers eats what more threads gain.
constexpr int kMostLayers = 8;

// A shift by whole pixels (and not absurdly many), so that layers and
// device share their pixels.
bool isWholeShift(const QTransform& t) {
    constexpr double kFar = 1 << 24;
    return t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) &&
           t.dy() == std::round(t.dy()) && std::abs(t.dx()) < kFar && std::abs(t.dy()) < kFar;
}

// The device pixels the hairlines can touch. Qt draws a hairline's pixels
// along it and half a pixel past its ends for the round caps, so two
// pixels of room on every side hold all of them.
QRect reach(std::span<const QLine> lines, const QTransform& to_device) {
    if (lines.empty())
        return {};
    int x0 = lines.front().x1();
    int x1 = x0;
    int y0 = lines.front().y1();
    int y1 = y0;
    for (const QLine& l : lines) {
        x0 = std::min({x0, l.x1(), l.x2()});
        x1 = std::max({x1, l.x1(), l.x2()});
        y0 = std::min({y0, l.y1(), l.y2()});
        y1 = std::max({y1, l.y1(), l.y2()});
    }
    constexpr int kRoom = 2;
    const QPoint shift(static_cast<int>(to_device.dx()), static_cast<int>(to_device.dy()));
    return QRect(QPoint(x0 - kRoom, y0 - kRoom) + shift, QPoint(x1 + kRoom, y1 + kRoom) + shift);
}

void toQLines(std::span<const ScreenLine> lines, QLine* out) {
    for (const ScreenLine& l : lines)
        *out++ = QLine(l.from.x, l.from.y, l.to.x, l.to.y);
}

void clear(QImage& image, const QRect& rect) {
    const auto bytes = static_cast<std::size_t>(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memset(image.scanLine(y) + static_cast<std::ptrdiff_t>(rect.left()) * 4, 0, bytes);
}

// Lays the black pixels of `from` over `into` within `rect`. A layer holds
// only transparent pixels (0) and Qt's opaque black (0xff000000), so a
// pixel of the union is the bitwise or of the two.
void merge(QImage& into, const QImage& from, const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto* to = reinterpret_cast<uint32_t*>(into.scanLine(y)) + rect.left();
        const auto* add = reinterpret_cast<const uint32_t*>(from.constScanLine(y)) + rect.left();
        for (int x = 0; x < rect.width(); ++x)
            to[x] |= add[x];
    }
}

}  // namespace

void QtCanvas::fillWhite(int x0, int y0, int x1, int y1) {
    if (x1 <= x0 || y1 <= y0)
        return;
    painter_.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), Qt::white);
}

void QtCanvas::usePen(int pen_width) {
    if (pen_width == pen_width_)
        return;
    // Round ends and joins, so that the segments of a thick branch meet
    // without notches.
    painter_.setPen(QPen(Qt::black, pen_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    pen_width_ = pen_width;
}

void QtCanvas::drawLines(int pen_width, std::span<const ScreenLine> lines) {
    assert(pen_width >= 1);
    if (lines.empty())
        return;
    usePen(pen_width);
    if (pen_width == 1 && drawInLayers(lines))
        return;
    qlines_.resize(lines.size());
    toQLines(lines, qlines_.data());
    painter_.drawLines(qlines_.data(), static_cast<int>(qlines_.size()));
}

void QtCanvas::drawText(int x, int y, std::string_view text) {
    // Text is written black whatever width the last lines had.
    usePen(1);
    const QFontMetrics metrics(painter_.font());
    painter_.drawText(x, y + metrics.ascent(),
                      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int QtCanvas::layerCount(std::size_t lines) const {
    if (threads_ > 0)
        return threads_;
    const int cores = QThread::idealThreadCount();
    const auto worth = static_cast<int>(std::min<std::size_t>(lines / kLinesPerLayer, kMostLayers));
    return std::max(1, std::min(cores, worth));
}

// Qt draws about eight million hairlines a second on one thread, so the
// large tree's 330,000 different lines at a close zoom take 40 ms. They are
// shared out: each thread draws its part with Qt onto a transparent layer
// the size of the painter's device, through the painter's own transform,
// pen and hints. Where Qt puts a hairline's pixels depends only on the line,
// the transform, the pen, the hints and the device's size, not on the clip
// (which only masks them) nor on the lines drawn before it, so each layer
// holds exactly the pixels its lines would have set on the painter, all
// opaque black. Their union, drawn over the picture at the device's own
// pixels, sets exactly the pixels drawing every line on the painter would
// have set, through the same clip. Painters for which that does not hold
// (other transforms, antialiasing, other blending, other engines or pixel
// formats) get the lines directly.
bool QtCanvas::drawInLayers(std::span<const ScreenLine> lines) {
    const int layers = layerCount(lines.size());
    if (layers < 2 || !painter_.isActive())
        return false;
    QPaintEngine* engine = painter_.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice* device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform to_device = painter_.deviceTransform();
    if (!isWholeShift(to_device) || !isWholeShift(painter_.combinedTransform()) ||
        painter_.opacity() != 1.0 ||
        painter_.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter_.testRenderHint(QPainter::Antialiasing))
        return false;

    // Only the pixels the painter may change are worked on: its device
    // within the window system's clip and its own.
    QRect area(0, 0, device->width(), device->height());
    const QRegion system_clip = engine->systemClip();
    if (!system_clip.isEmpty())
        area &= system_clip.boundingRect();
    if (painter_.hasClipping())
        area &= to_device.mapRect(painter_.clipBoundingRect()).toAlignedRect();
    if (area.isEmpty())
        return true;  // no pixel of the lines would show

    std::vector<QImage> images;
    images.reserve(static_cast<std::size_t>(layers));
    for (int k = 0; k < layers; ++k) {
        images.emplace_back(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
        if (images.back().isNull())
            return false;  // no memory for layers: drawn directly
    }
    std::vector<QRect> touched(static_cast<std::size_t>(layers));
    const QPen pen = painter_.pen();
    const QPainter::RenderHints hints = painter_.renderHints();
    // Each thread turns its part into Qt's lines in room set aside here.
    qlines_.resize(lines.size());
    const auto paint = [&](int k) {
        const std::size_t begin = lines.size() * static_cast<std::size_t>(k) / layers;
        const std::size_t end = lines.size() * static_cast<std::size_t>(k + 1) / layers;
        const std::span<QLine> part(qlines_.data() + begin, end - begin);
        toQLines(lines.subspan(begin, end - begin), part.data());
        QImage& image = images[static_cast<std::size_t>(k)];
        // Layer 0 gathers the others, so all of it is cleared.
        const QRect rect = k == 0 ? area : reach(part, to_device) & area;
        touched[static_cast<std::size_t>(k)] = rect;
        if (rect.isEmpty())
            return;
        clear(image, rect);
        QPainter layer(&image);
        layer.setClipRect(rect);
        layer.setRenderHints(hints);
        layer.setTransform(to_device);
        layer.setPen(pen);
        layer.drawLines(part.data(), static_cast<int>(part.size()));
    };

    // Joined when they go out of scope, whatever happens here meanwhile.
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<std::size_t>(layers - 1));
    int next = 1;  // the first layer no thread has been started for
    try {
        for (; next < layers; ++next)
            helpers.emplace_back(paint, next);
    } catch (const std::system_error&) {
        // No more threads to be had: this one draws the rest itself.
    }
    paint(0);
    for (int k = next; k < layers; ++k) {
        paint(k);
        merge(images[0], images[static_cast<std::size_t>(k)], touched[static_cast<std::size_t>(k)]);
    }
    for (std::size_t k = 0; k < helpers.size(); ++k) {
        helpers[k].join();
        merge(images[0], images[k + 1], touched[k + 1]);
    }

    // The layer's pixels are the device's: drawn with no transform but the
    // device's own offset (a widget's place in its window), undone here.
    painter_.save();
    painter_.setViewTransformEnabled(false);
    painter_.setWorldTransform(painter_.deviceTransform().inverted() * painter_.worldTransform());
    painter_.drawImage(area.topLeft(), images[0], area);
    painter_.restore();
    return true;
}

}  // namespace vimble::ui
