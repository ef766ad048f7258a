#include "ui/platform/qt_canvas.h"

#include <QFontMetrics>
#include <QPen>
#include <QRect>
#include <QString>
#include <cassert>

namespace vimble::ui {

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
    qlines_.clear();
    qlines_.reserve(lines.size());
    for (const ScreenLine& l : lines)
        qlines_.emplace_back(l.from.x, l.from.y, l.to.x, l.to.y);
    painter_.drawLines(qlines_.data(), static_cast<int>(qlines_.size()));
}

void QtCanvas::drawText(int x, int y, std::string_view text) {
    // Text is written black whatever width the last lines had.
    usePen(1);
    const QFontMetrics metrics(painter_.font());
    painter_.drawText(x, y + metrics.ascent(),
                      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace vimble::ui
