#pragma once
// A user leaf for the tests that hand one to the leaf shape editor: three
// points, a triangle pointing up.

#include "tree/leaf_shape.h"

namespace vimble::ui::testing {

inline TLeafShape triangle() {
    TLeafShape leaf;
    leaf.LastPoint = 2;
    leaf.X = {0, 0.5L, -0.5L};
    leaf.Y = {0, 1, 1};
    return leaf;
}

}  // namespace vimble::ui::testing
