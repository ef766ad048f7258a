#include "ui/file_page/picture_label.h"

#include <QMouseEvent>

namespace vimble::ui {

void PictureLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the picture and released elsewhere is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace vimble::ui
