/*
 * Paints the wireframe and turns mouse input into signals, leaving the view state itself to
 * whoever receives them. DrawTree() only sets a flag and schedules a paint; paintEvent() consumes
 * the flag to choose between a full drawing and paintView(). Segments, view and dialogs are held
 * by reference, so they must outlive the widget, and a paint sees their values as they are at that
 * moment.
 */
#include "ui/view_pane/view_area.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

#include "tree/error.h"
#include "ui/platform/dialogs.h"
#include "ui/platform/qt_canvas.h"

namespace vimble::ui {

ViewArea::ViewArea(const SegmentList& segments, const ViewState& view, Dialogs& dialogs,
                   QWidget* parent)
    : QWidget(parent), segments_(segments), view_(view), dialogs_(dialogs) {
    // Every pixel is painted (white fill first), so Qt need not clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ViewArea::DrawTree() {
    // Several calls before one paint count separately here, though Qt may merge their updates into
    // a single paint.
    ++draw_requests_;
    draw_pending_ = true;
    update();
    emit drawRequested();
}

ViewSize ViewArea::viewSize() const {
    constexpr int kMax = std::numeric_limits<int16_t>::max();
    // Clamping comes before the narrowing cast: a width of 40000 becomes 32767, where the bare
    // cast would give -25536.
    return ViewSize{static_cast<int16_t>(std::clamp(width(), 0, kMax)),
                    static_cast<int16_t>(std::clamp(height(), 0, kMax))};
}

void ViewArea::paintEvent(QPaintEvent*) {
    const bool draw_tree = draw_pending_;
    // Cleared before drawing, so a drawing that throws is not retried in full by the next paint.
    draw_pending_ = false;
    QPainter painter(this);
    painter.setFont(font());
    QtCanvas canvas(painter);
    try {
        if (draw_tree)
            vimble::DrawTree(canvas, segments_, view_, viewSize());
        else
            paintView(canvas, segments_, view_, viewSize());
    } catch (const Error& e) {
        // What was drawn before the error stays; the rest is abandoned.
        reportDrawingError(QString::fromStdString(e.what()));
    }
}

void ViewArea::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    // The first button pressed owns the drag; a second one pressed meanwhile goes to the base
    // class and leaves the drag as it is.
    if ((button != Qt::LeftButton && button != Qt::MiddleButton) || drag_button_ != Qt::NoButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    drag_button_ = button;
    drag_from_ = event->position().toPoint();
    setCursor(button == Qt::LeftButton ? Qt::SizeAllCursor : Qt::ClosedHandCursor);
    event->accept();
}

void ViewArea::mouseMoveEvent(QMouseEvent* event) {
    if (drag_button_ == Qt::NoButton) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const QPoint delta = at - drag_from_;
    // Moving the origin along makes each delta an increment: x going 10, 13, 17 emits 3 and then
    // 4.
    drag_from_ = at;
    if (delta.isNull())
        return;
    if (drag_button_ == Qt::LeftButton)
        emit dragged(delta);
    else
        emit pannedBy(delta);
}

void ViewArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != drag_button_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    drag_button_ = Qt::NoButton;
    unsetCursor();
}

void ViewArea::wheelEvent(QWheelEvent* event) {
    const int eighths = event->angleDelta().y();
    // A purely sideways scroll has no vertical angle; ignoring it lets the parent widget have the
    // event.
    if (eighths == 0) {
        event->ignore();
        return;
    }
    emit wheelTurned(event->position(), eighths);
    event->accept();
}

void ViewArea::reportDrawingError(const QString& text) {
    // The initial -1 never equals a request count, so an error is reported even before the first
    // command.
    if (reported_request_ == draw_requests_)
        return;
    reported_request_ = draw_requests_;
    // Shown after the paint has ended: a modal box inside paintEvent would
    // paint the window again from within its own paint.
    QPointer<ViewArea> self(this);
    // The text is captured by copy because the caller's string is gone by the time the timer
    // fires.
    QTimer::singleShot(0, this, [self, text] {
        if (self)
            self->dialogs_.error(text);
    });
}

}  // namespace vimble::ui
