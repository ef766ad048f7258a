#include "edit/profile_line.h"

#include <cassert>
#include <utility>

#include "edit/profile_plot.h"
#include "tree/numeric.h"

namespace vimble {

namespace {

[[maybe_unused]] bool isPlotPoint(ProfilePoint p) {
    return p.cell >= 0 && p.cell < kProfileCells && p.value >= 0 && p.value <= kPlotMaxValue;
}

}  // namespace

void drawProfileLine(TProfile& profile, ProfilePoint a, ProfilePoint b) {
    assert(isPlotPoint(a) && isPlotPoint(b));
    if (a.cell > b.cell)
        std::swap(a, b);
    const int d = b.cell - a.cell;
    const long double slope =
        d > 0 ? roundToReal48(static_cast<long double>(b.value - a.value) / d) : 0;
    // The level runs from 0 to about b - a; rounded at every step, it stays
    // within a hair of the exact line, so the end cell gets b's value and no
    // cell leaves 0..200.
    long double level = 0;
    for (int i = a.cell; i <= b.cell; ++i) {
        profile.values[i] = roundTo<uint8_t>(level + a.value);
        level = roundToReal48(level + slope);
    }
}

}  // namespace vimble
