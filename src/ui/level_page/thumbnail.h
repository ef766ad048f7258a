#pragma once
// The profile thumbnail TImageX: a 60 x 40 picture that keeps its own copy of
// a profile's 100 cells and its own bitmap, drawn only by DrawThumbnail and
// painted from it. It sits in a 62 x 42 panel that can take the focus, so
// the thumbnail can be opened from the keyboard as well as by a click.

#include <QFrame>
#include <QImage>
#include <QWidget>

#include "edit/thumbnail.h"

namespace vimble::ui {

class TImageX : public QWidget {
    Q_OBJECT
  public:
    explicit TImageX(QWidget* parent = nullptr);

    // The profile's cells 0..99 as the page loaded them or the editor gave
    // them back; the profile's sum is never copied.
    ThumbnailValues values{};
    // What the control shows. White until the first DrawThumbnail.
    QImage bitmap;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Draws the thumbnail's values into its bitmap, column by column: white from
// the top to the value's row, black from there to the bottom.
void DrawThumbnail(TImageX& thumbnail);

// The panel round a thumbnail. It takes the focus by click or Tab, shows
// that it has it, and Space or Enter opens the thumbnail as a click does.
class ThumbnailPanel : public QFrame {
    Q_OBJECT
  public:
    explicit ThumbnailPanel(QWidget* parent = nullptr);

    TImageX* image() const { return image_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    TImageX* image_;
};

}  // namespace vimble::ui
