#pragma once
// The Line mode of the profile editor: the cells between the press and the
// release take the straight line between the two values.

#include "tree/profile.h"

namespace vimble {

// A cell (0..99) and the value (0..200) the mouse gave it.
struct ProfilePoint {
    int cell = 0;
    int value = 0;
};

// Sets the cells from `a` to `b`, in either order, to the line between their
// values: both ends get their own values, the cells between the line rounded
// to the nearest integer, ties to even. The slope and the running level are
// held as 6-byte reals, as stored trees expect. With both ends in one cell
// that cell takes the value of `a`, the press.
void drawProfileLine(TProfile& profile, ProfilePoint a, ProfilePoint b);

}  // namespace vimble
