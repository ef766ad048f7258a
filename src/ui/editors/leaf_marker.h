#pragma once
// A marker of the leaf shape editor: the small picture the user drags to place
// one point of the user leaf; its top-left pixel is the point. It stands for
// one point of the editor's LeafOutline, by id, and hands its mouse, drag and
// menu events to the editor's handlers.

#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <optional>

#include "edit/leaf_outline.h"

class QMimeData;

namespace vimble::ui {

class TLeafset;

class tlfpoint : public QLabel {
    Q_OBJECT
  public:
    tlfpoint(TLeafset& owner, LeafOutline::PointId id, const QPixmap& picture);

    LeafOutline::PointId id() const { return id_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void startDrag();

    TLeafset& owner_;
    LeafOutline::PointId id_;
    std::optional<QPoint> press_at_;  // while the left button is down
};

// The two marker pictures, 11 x 11: a small ring in the top-left corner
// with a pointer running to the lower right, so the ring marks the point.
// Outline points are black and greys, the base point reds.
QPixmap outlineMarkerPicture();
QPixmap baseMarkerPicture();

// What a dragged marker carries: its id, under a MIME type of our own so
// that nothing else dragged over the editor can be dropped on it.
inline constexpr const char* kMarkerMimeType = "application/x-vimble-leaf-point";
QMimeData* markerDragData(LeafOutline::PointId id);
std::optional<LeafOutline::PointId> draggedMarkerId(const QMimeData* data);

}  // namespace vimble::ui
