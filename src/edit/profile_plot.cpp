/*
 * Works out where the profile editor's parts go and turns mouse positions into cells and values,
 * and cells and values back into bars. The layout yields a plot edge and a plot size, which
 * ProfilePlot and StretchedProfilePlot take as their own fields. A mouse position has to pass
 * through clamp before cellAt and valueAt, whose asserts accept only what clamp returns. The
 * stretched plot does no cell arithmetic itself: it scales the mouse back to the designed plot, or
 * the designed rectangles forward.
 */
#include "edit/profile_plot.h"

#include <algorithm>
#include <cassert>

#include "tree/numeric.h"
#include "tree/profile.h"

namespace vimble {

namespace {

// Left edge of the value-axis captions, and the margins around the plot.
constexpr int kCaptionLeft = 3;
constexpr int kPlotGap = 5;
constexpr int kClientExtraWidth = kPlotWidth + 2 * kPlotGap;
// The position caption starts at 207 and the designed height is its own height plus 210, so 3
// pixels stay free below it.
constexpr int kClientExtraHeight = 210;
constexpr int kPositionCaptionTop = 207;
constexpr int kPositionCaptionRightGap = 5;

}  // namespace

ProfileEditorLayout layoutProfileEditor(const std::array<ClientSize, 4>& labels,
                                        ClientSize close_button, ClientSize client) {
    const ClientSize& top = labels[0];
    const ClientSize& middle = labels[1];
    const ClientSize& bottom = labels[2];
    const ClientSize& position = labels[3];
    const int widest = std::max({top.width, middle.width, bottom.width});

    ProfileEditorLayout out;
    const ClientSize designed{widest + kClientExtraWidth, position.height + kClientExtraHeight};
    out.client = {std::max(client.width, designed.width), std::max(client.height, designed.height)};
    // The room beyond the designed size all goes to the plot; the captions
    // and the button keep to the plot's edges and the window's corners.
    const int wider = out.client.width - designed.width;
    // Neither surplus can be negative, because out.client was raised to at least the designed
    // size; the plot is therefore never smaller than 300 x 200, as StretchedProfilePlot asserts.
    const int taller = out.client.height - designed.height;
    out.plot = {kPlotWidth + wider, kPlotHeight + taller};
    out.PlotLeft = widest + kPlotGap;
    out.topValueLabel = {kCaptionLeft, kPlotTop};
    out.middleValueLabel = {kCaptionLeft, roundTo<int>((out.client.height - middle.height) / 2.0L)};
    // The caption's lower edge rests on the stretched base line: with 40 extra pixels and a
    // caption 13 high, its top is 205 + 40 - 13 = 232.
    out.bottomValueLabel = {kCaptionLeft, kPlotBase + taller - bottom.height};
    out.positionLabel = {out.client.width - position.width - kPositionCaptionRightGap,
                         kPositionCaptionTop + taller};
    out.closeButton = {0, out.client.height - close_button.height};
    return out;
}

ClientPoint ProfilePlot::clamp(ClientPoint mouse) const {
    // The largest x is PlotLeft + 297, the start of column 99; anything further right could round
    // to cell 100, outside the profile.
    return {std::clamp(mouse.x, PlotLeft, PlotLeft + kPlotWidth - kCellWidth),
            std::clamp(mouse.y, kPlotTop, kPlotBase)};
}

int ProfilePlot::cellAt(int x) const {
    assert(x >= PlotLeft && x <= PlotLeft + kPlotWidth - kCellWidth);
    // Offsets 0 and 1 give cell 0, while offset 2 is 0.67 of a column and already gives cell 1.
    const int cell = roundTo<int>(static_cast<long double>(x - PlotLeft) / kCellWidth);
    assert(cell >= 0 && cell < kProfileCells);
    return cell;
}

int ProfilePlot::valueAt(int y) {
    assert(y >= kPlotTop && y <= kPlotBase);
    return kPlotBase - y;
}

ClientRect ProfilePlot::area() const {
    return {PlotLeft, kPlotTop, PlotLeft + kPlotWidth, kPlotBase};
}

ClientRect ProfilePlot::cellBar(int cell, int value) const {
    assert(value >= 0);
    ClientRect bar = cellColumn(cell);
    // Value 0 puts the top on the base line and gives an empty bar; 250 is cut to 200 and starts
    // at 205 - 200 = 5.
    bar.top = kPlotBase - std::min(value, kPlotMaxValue);
    return bar;
}

ClientRect ProfilePlot::cellColumn(int cell) const {
    assert(cell >= 0 && cell < kProfileCells);
    const int left = PlotLeft + kCellWidth * cell;
    return {left, kPlotTop, left + kCellWidth, kPlotBase};
}

ClientPoint StretchedProfilePlot::clamp(ClientPoint mouse) const {
    assert(size.width >= kPlotWidth && size.height >= kPlotHeight);
    const int left = designed.PlotLeft;
    // With a plot 600 wide, a mouse 300 pixels right of the edge goes back to offset 150, which is
    // cell 50. Clamping follows the scaling, so its limits are those of the designed plot.
    const ClientPoint back{
        left + roundTo<int>(static_cast<long double>(mouse.x - left) * kPlotWidth / size.width),
        kPlotTop +
            roundTo<int>(static_cast<long double>(mouse.y - kPlotTop) * kPlotHeight / size.height)};
    return designed.clamp(back);
}

ClientRect StretchedProfilePlot::area() const {
    return stretch(designed.area());
}

ClientRect StretchedProfilePlot::cellBar(int cell, int value) const {
    return stretch(designed.cellBar(cell, value));
}

ClientRect StretchedProfilePlot::cellColumn(int cell) const {
    return stretch(designed.cellColumn(cell));
}

ClientRect StretchedProfilePlot::stretch(const ClientRect& rect) const {
    assert(size.width >= kPlotWidth && size.height >= kPlotHeight);
    // Every edge goes through the same mapping, so bars that meet at the
    // designed size meet here too.
    const auto x = [this](int at) {
        // Only the distance from the plot's edge is scaled, so that edge stays put. At width 320
        // the offsets 3, 6 and 9 become 3, 6 and 10: columns may differ by a pixel but leave no
        // gaps.
        const int left = designed.PlotLeft;
        return left + roundTo<int>(static_cast<long double>(at - left) * size.width / kPlotWidth);
    };
    const auto y = [this](int at) {
        return kPlotTop +
               roundTo<int>(static_cast<long double>(at - kPlotTop) * size.height / kPlotHeight);
    };
    return {x(rect.left), y(rect.top), x(rect.right), y(rect.bottom)};
}

std::string readoutText(int cell, int value) {
    return "(" + std::to_string(cell + 1) + "," + std::to_string(value) + ")";
}

}  // namespace vimble
