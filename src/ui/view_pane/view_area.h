#pragma once
// The view area of the main window: the grown tree as a wireframe, or the
// reminder to redraw while "Auto" is off.
//
// Commands that redraw the tree call DrawTree(), which marks the next paint
// as a full drawing and schedules it. A paint that no command asked for (the
// window uncovered or resized) draws the tree only when AutoRedraw is on.

#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "grow/segment.h"
#include "view/view_state.h"
#include "view/wireframe.h"

namespace vimble::ui {

class Dialogs;

class ViewArea : public QWidget {
    Q_OBJECT
  public:
    ViewArea(const SegmentList& segments, const ViewState& view, Dialogs& dialogs,
             QWidget* parent = nullptr);

    // Clears the area and draws the tree at the next paint, whatever AutoRedraw is.
    void DrawTree();

    ViewSize viewSize() const;
    // How often a command has asked for the tree to be drawn, so a caller can
    // tell whether a command redrew.
    int drawRequests() const { return draw_requests_; }
    bool treeDrawPending() const { return draw_pending_; }
    // Forgets the redraws asked for while the window was being made (the
    // scroll bars set from the settings file): the first paint is a plain one.
    void forgetPendingDraw() { draw_pending_ = false; }

  signals:
    // The pointer moved by `delta` pixels with the left button held, or with
    // the middle button.
    void dragged(QPoint delta);
    void pannedBy(QPoint delta);
    // The wheel turned by `eighths` of a degree (120 a notch, forward
    // positive) over the pixel `at`.
    void wheelTurned(QPointF at, int eighths);
    // A command asked for the tree to be drawn: the shaded preview follows.
    void drawRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void reportDrawingError(const QString& text);

    const SegmentList& segments_;
    const ViewState& view_;
    Dialogs& dialogs_;
    bool draw_pending_ = false;
    int draw_requests_ = 0;
    // A drawing error is shown once per command: the message box itself
    // uncovers the view, and reporting the repaint's error again would never end.
    int reported_request_ = -1;
    // Where the pointer was at the last press or move of a drag, and with
    // which button; none between drags.
    Qt::MouseButton drag_button_ = Qt::NoButton;
    QPoint drag_from_;
};

}  // namespace vimble::ui
