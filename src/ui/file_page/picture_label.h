#pragma once
// A picture that reports a click with the left mouse button.

#include <QLabel>

namespace vimble::ui {

class PictureLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace vimble::ui
