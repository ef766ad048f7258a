#include "ui/view_pane/view_mouse.h"

#include <algorithm>
#include <cmath>

namespace vimble::ui {

void dragView(ViewState& view, int dx, int dy) {
    constexpr double kPi = std::numbers::pi;
    double turn = view.CurZradians + dx * kRadiansPerPixel;
    // Round to -pi..pi; the bar shows the same turn either way.
    turn = std::remainder(turn, 2 * kPi);
    view.CurZradians = turn;
    view.CurXYradians = std::clamp(view.CurXYradians + dy * kRadiansPerPixel, -kPi, kPi);
}

long double wheelZoomFactor(int eighths) {
    return std::pow(kZoomPerNotch, static_cast<long double>(eighths) / 120);
}

}  // namespace vimble::ui
