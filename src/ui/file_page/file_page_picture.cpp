/*
 * Paints a square picture in code, with a recursively branching tree on a green strip that carries
 * a caption, its lengths being fractions of the asked size so that the figure scales as a whole.
 */
#include "ui/file_page/file_page_picture.h"

#include <QPainter>
#include <QPointF>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace vimble::ui {

namespace {

// Seven levels of forks make 127 strokes and 128 leaves; each further level doubles the work.
constexpr int kDepth = 7;

// A symmetric branching figure: each branch splits into two shorter, thinner
// ones; the last level carries the leaves.
void drawBranch(QPainter& painter, QPointF from, double angle, double length, double width,
                int depth) {
    // Minus, because y grows downwards on a pixmap: an angle of pi / 2 points up.
    const QPointF to(from.x() + length * std::cos(angle), from.y() - length * std::sin(angle));
    if (depth == 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(70, 140, 60));
        painter.drawEllipse(to, length * 0.9, length * 0.6);
        return;
    }
    painter.setPen(QPen(QColor(90, 60, 30), width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
    const double spread = std::numbers::pi / 7;
    drawBranch(painter, to, angle + spread, length * 0.72, width * 0.68, depth - 1);
    drawBranch(painter, to, angle - spread * 0.8, length * 0.76, width * 0.7, depth - 1);
}

}  // namespace

QPixmap filePagePicture(int size) {
    assert(size > 0);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The strip starts at 0.86 and the trunk at 0.88, so the trunk's foot stands inside it: at
    // size 100, 86 and 88.
    const QRectF ground(0, size * 0.86, size, size * 0.14);
    painter.fillRect(ground, QColor(200, 225, 170));
    drawBranch(painter, QPointF(size / 2.0, size * 0.88), std::numbers::pi / 2, size * 0.2,
               size * 0.05, kDepth);
    painter.setPen(QColor(60, 60, 60));
    QFont font = painter.font();
    // Below a size of 140 the floor of 10 pixels takes over from size / 14.
    font.setPixelSize(std::max(10, size / 14));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(ground.adjusted(0, size * 0.02, 0, 0), Qt::AlignCenter,
                     QStringLiteral("Vimble"));
    return pixmap;
}

}  // namespace vimble::ui
