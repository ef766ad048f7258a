#pragma once
// The drawing surface the wireframe needs. The window implements it with
// QPainter; tests implement it with a recorder. Coordinates are pixels of the
// view area, x to the right, y downwards.

#include <cstdint>
#include <span>
#include <string_view>

namespace vimble {

struct ScreenPoint {
    int16_t x = 0;
    int16_t y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenLine {
    ScreenPoint from;
    ScreenPoint to;
};

class Canvas {
  public:
    virtual ~Canvas() = default;
    // Fills [x0, x1) x [y0, y1) with white.
    virtual void fillWhite(int x0, int y0, int x1, int y1) = 0;
    // Draws black lines of one pen width. Every line of the wireframe is
    // black on white, so the picture is the union of the lines' pixels: the
    // caller may batch lines of equal width and leave out repeats, and the
    // canvas may draw the lines of a batch in any order, or side by side.
    virtual void drawLines(int pen_width, std::span<const ScreenLine> lines) = 0;
    // Writes text with its top-left corner at (x, y) in the window's font.
    virtual void drawText(int x, int y, std::string_view text) = 0;
};

}  // namespace vimble
