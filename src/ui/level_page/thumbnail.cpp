#include "ui/level_page/thumbnail.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vimble::ui {

namespace {
constexpr int kPanelWidth = kThumbnailWidth + 2;
constexpr int kPanelHeight = kThumbnailHeight + 2;
}  // namespace

TImageX::TImageX(QWidget* parent)
    : QWidget(parent), bitmap(kThumbnailWidth, kThumbnailHeight, QImage::Format_RGB32) {
    bitmap.fill(Qt::white);
    setFixedSize(kThumbnailWidth, kThumbnailHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageX::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, bitmap);
}

void TImageX::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the picture and released elsewhere is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void DrawThumbnail(TImageX& thumbnail) {
    QPainter painter(&thumbnail.bitmap);
    for (int x = 0; x < kThumbnailWidth; ++x) {
        const ThumbnailColumn column = thumbnailColumn(thumbnail.values, x);
        painter.fillRect(x, 0, 1, column.white_rows, Qt::white);
        painter.fillRect(x, column.white_rows, 1, kThumbnailHeight - column.white_rows, Qt::black);
    }
    painter.end();
    thumbnail.update();
}

ThumbnailPanel::ThumbnailPanel(QWidget* parent) : QFrame(parent), image_(new TImageX(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFixedSize(kPanelWidth, kPanelHeight);
    image_->move(1, 1);
    // A click on the picture focuses the panel, as a click on a panel does.
    // The picture's policy is set before it hands its focus on: a policy
    // set later goes to the proxy too and would take the panel out of the
    // Tab order.
    image_->setFocusPolicy(Qt::ClickFocus);
    image_->setFocusProxy(this);
    setFocusPolicy(Qt::StrongFocus);
}

void ThumbnailPanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
                emit image_->clicked();
                return;
            }
            break;
        default:
            break;
    }
    QFrame::keyPressEvent(event);
}

void ThumbnailPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!hasFocus())
        return;
    // The frame turns to the highlight colour while the panel has the focus.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Highlight));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ThumbnailPanel::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update();
}

void ThumbnailPanel::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
}

}  // namespace vimble::ui
