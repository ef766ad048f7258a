/*
 * Draws the little pictures that stand for the points of a leaf outline, and turns mouse input on
 * them into drags, drops and menus. A left press is remembered until it grows into a drag or ends;
 * the drag carries only the point's id as text. Whichever widget receives the drop asks the editor
 * to turn that id back into a marker and to move the point. The editor's outline holds the
 * positions, so a marker changes nothing by itself.
 */
#include "ui/editors/leaf_marker.h"

#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <initializer_list>

#include "ui/editors/leaf_shape_editor.h"

namespace vimble::ui {

namespace {

constexpr int kPictureSize = 11;

// Pixel art rather than curves, so the small picture stays crisp.
QPixmap markerPicture(QColor ring, QColor pointer, QColor shade) {
    QImage image(kPictureSize, kPictureSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const std::initializer_list<QPoint> ring_pixels = {
        {1, 0}, {2, 0}, {3, 0}, {0, 1}, {4, 1}, {0, 2},
        {4, 2}, {0, 3}, {4, 3}, {1, 4}, {2, 4}, {3, 4},
    };
    for (const QPoint& p : ring_pixels)
        image.setPixelColor(p, ring);
    // The pointer runs down the diagonal from (4, 4), the corner the ring leaves open, to (10,
    // 10). Its shade lies one pixel to the right, which at i = 10 would be x = 11, outside the
    // picture, hence the test.
    for (int i = 4; i < kPictureSize; ++i) {
        image.setPixelColor(i, i, pointer);
        if (i + 1 < kPictureSize)
            image.setPixelColor(i + 1, i, shade);
    }
    return QPixmap::fromImage(image);
}

}  // namespace

QPixmap outlineMarkerPicture() {
    return markerPicture(Qt::black, QColor(128, 128, 128), QColor(192, 192, 192));
}

QPixmap baseMarkerPicture() {
    return markerPicture(QColor(255, 0, 0), QColor(128, 0, 0), QColor(255, 128, 128));
}

QMimeData* markerDragData(LeafOutline::PointId id) {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMarkerMimeType), QByteArray::number(id));
    return data;
}

// Gives nothing for absent data, another format or text that is not a number. A number that parses
// may still name no point: the editor's lookup settles that.
std::optional<LeafOutline::PointId> draggedMarkerId(const QMimeData* data) {
    const QString type = QString::fromLatin1(kMarkerMimeType);
    if (data == nullptr || !data->hasFormat(type))
        return std::nullopt;
    bool ok = false;
    const int id = data->data(type).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

tlfpoint::tlfpoint(TLeafset& owner, LeafOutline::PointId id, const QPixmap& picture)
    : QLabel(&owner), owner_(owner), id_(id) {
    setPixmap(picture);
    resize(picture.size());
    setAcceptDrops(true);
    // Moving over a marker selects it for the marker menu's commands.
    setMouseTracking(true);
}

void tlfpoint::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        press_at_ = event->position().toPoint();
    QLabel::mousePressEvent(event);
}

void tlfpoint::mouseMoveEvent(QMouseEvent* event) {
    owner_.markerHovered(this);
    // The distance is the sum of both axes: from a press at (2, 3) to (8, 7) it is 6 + 4 = 10.
    // Smaller moves count as a shaky click.
    if (press_at_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *press_at_).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Cleared before the drag, because exec() returns only when the drag is over and the
        // button's release may never reach this marker.
        press_at_.reset();
        startDrag();
        return;
    }
    QLabel::mouseMoveEvent(event);
}

void tlfpoint::mouseReleaseEvent(QMouseEvent* event) {
    press_at_.reset();
    QLabel::mouseReleaseEvent(event);
}

void tlfpoint::startDrag() {
    // The marker's picture follows the pointer with its top-left pixel, which
    // is where the point lands when dropped.
    auto* drag = new QDrag(this);
    drag->setMimeData(markerDragData(id_));
    drag->setPixmap(pixmap());
    drag->setHotSpot(QPoint(0, 0));
    // The result is not needed: the drop handler has already moved the point.
    drag->exec(Qt::MoveAction);
}

void tlfpoint::contextMenuEvent(QContextMenuEvent* event) {
    owner_.showPointMenu(this, event->globalPos());
    // An ignored event would pass on to the parent, and the editor would open its own menu too.
    event->accept();
}

void tlfpoint::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void tlfpoint::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    if (owner_.draggedMarker(event->mimeData()) != nullptr && owner_.canDropAt(at.x(), at.y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void tlfpoint::dropEvent(QDropEvent* event) {
    const QPoint at = event->position().toPoint();
    tlfpoint* dragged = owner_.draggedMarker(event->mimeData());
    if (dragged == nullptr || !owner_.canDropAt(at.x(), at.y())) {
        event->ignore();
        return;
    }
    // The spot is relative to this marker; the editor adds the marker's own position.
    owner_.markerDroppedOnMarker(dragged, this, at.x(), at.y());
    event->acceptProposedAction();
}

}  // namespace vimble::ui
