#pragma once
// The wireframe's drawing surface on a QPainter: the main window paints the
// view area through it, the drawing benchmark paints a QImage.

#include <QLine>
#include <QPainter>
#include <span>
#include <string_view>
#include <vector>

#include "view/canvas.h"

namespace vimble::ui {

class QtCanvas : public vimble::Canvas {
  public:
    // The painter must outlive the canvas; its font is used for text. While
    // the canvas is in use it alone sets the painter's pen, so that the pen
    // is only rebuilt when the width changes.
    //
    // A large batch of hairlines is shared out among `threads` threads (0:
    // as many as the machine has, when the batch is large enough to pay for
    // them; 1: never), each drawing its part with Qt onto a layer of its
    // own, the layers then laid over the picture; see drawInLayers().
    explicit QtCanvas(QPainter& painter, int threads = 0) : painter_(painter), threads_(threads) {}

    void fillWhite(int x0, int y0, int x1, int y1) override;
    void drawLines(int pen_width, std::span<const ScreenLine> lines) override;
    void drawText(int x, int y, std::string_view text) override;

  private:
    void usePen(int pen_width);
    int layerCount(std::size_t lines) const;
    bool drawInLayers(std::span<const ScreenLine> lines);

    QPainter& painter_;
    int threads_;
    int pen_width_ = -1;         // width of the pen last set, -1 before the first line
    std::vector<QLine> qlines_;  // reused between batches
};

}  // namespace vimble::ui
