#pragma once
// Geometry of the profile editor: a plot of 100 columns, three pixels each,
// whose values 0..200 stand as bars on the line y = 205; the captions around
// it; and the way a mouse position becomes a cell and a value. Everything is
// in client-area pixels with y growing downwards. A window made larger than
// that stretches the same plot over the room it gains.

#include <array>
#include <string>

namespace vimble {

inline constexpr int kPlotTop = 5;
inline constexpr int kPlotBase = 205;  // the bars stand on it; the row itself is below the plot
inline constexpr int kPlotWidth = 300;
inline constexpr int kPlotHeight = kPlotBase - kPlotTop;
inline constexpr int kCellWidth = 3;
inline constexpr int kPlotMaxValue = 200;

struct ClientSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const ClientSize&, const ClientSize&) = default;
};

struct ClientPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ClientPoint&, const ClientPoint&) = default;
};

// Right and bottom edges excluded.
struct ClientRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const ClientRect&, const ClientRect&) = default;
};

// Where the opener puts the plot, the captions and the close button, worked
// out from the sizes the captions take in the window's font.
struct ProfileEditorLayout {
    int PlotLeft = 0;
    ClientSize client;
    // Top-left corners.
    ClientPoint topValueLabel;
    ClientPoint middleValueLabel;
    ClientPoint bottomValueLabel;
    ClientPoint positionLabel;  // under the plot at the right
    ClientPoint closeButton;
    // The white area's size: 300 x 200 at the designed size, and all the
    // room the window gains beyond it.
    ClientSize plot{kPlotWidth, kPlotHeight};
};

// `labels` are the sizes of the captions with their new texts: the top, the
// middle and the bottom of the value axis, then the position axis. The plot
// starts 5 pixels right of the widest value-axis caption. `client` is the
// size the user gave the window; what falls short of the designed size in
// either direction (an empty size too) gets the designed size, which is
// therefore also the smallest the window can be.
ProfileEditorLayout layoutProfileEditor(const std::array<ClientSize, 4>& labels,
                                        ClientSize close_button, ClientSize client = {});

// The plot at a given left edge: cells, values and bars.
struct ProfilePlot {
    int PlotLeft = 0;

    // A mouse position held inside the plot: y to the values 0..200, x to
    // the first pixel of the first column up to the first pixel of the last,
    // so that dragging beyond the plot keeps to the border cells.
    ClientPoint clamp(ClientPoint mouse) const;
    // The cell under a clamped x. The selection is the nearest column start,
    // so it sits one pixel left of the drawn column (x - PlotLeft never ends
    // in an exact half of a column).
    int cellAt(int x) const;
    // The value under a clamped y.
    static int valueAt(int y);

    // The white area the bars stand in.
    ClientRect area() const;
    // The bar that shows `value` in `cell`; a value above 200 (possible from
    // a property file) is cut at the top of the plot, not drawn over the
    // frame and the captions.
    ClientRect cellBar(int cell, int value) const;
    // The whole height of a cell's column, what to repaint when it changes.
    ClientRect cellColumn(int cell) const;
};

// The plot stretched over a larger area. The mouse is taken back to the
// designed plot before it becomes a cell and a value, so a stroke sets the
// cells a stroke at the same place relative to the plot sets at the designed
// size; the bars are the designed ones with their edges stretched, so
// neighbouring bars still meet and a full bar fills the area.
struct StretchedProfilePlot {
    ProfilePlot designed;
    ClientSize size{kPlotWidth, kPlotHeight};  // no smaller than the designed plot

    // A mouse position as the designed plot sees it, held inside that plot:
    // ready for ProfilePlot::cellAt and ProfilePlot::valueAt.
    ClientPoint clamp(ClientPoint mouse) const;
    ClientRect area() const;
    ClientRect cellBar(int cell, int value) const;
    ClientRect cellColumn(int cell) const;
    // A rectangle of the designed plot over the stretched area.
    ClientRect stretch(const ClientRect& rect) const;
};

// The caption readout "(cell,value)", the cell counted from 1 as the user
// counts, the value as it would be stored.
std::string readoutText(int cell, int value);

}  // namespace vimble
