#pragma once
// The wireframe as it was drawn before its projection went to doubles and
// its hairlines to layers: the projection in long double through the polar
// angle, the lines in batches of 1024 straight onto the painter. The pixel
// tests hold the window's drawing to it.

#include <QPainter>

#include "grow/segment.h"
#include "view/view_state.h"
#include "view/wireframe.h"

namespace vimble::reference {

// DrawTree onto `painter` through the former QPainter canvas.
void referenceDrawTree(QPainter& painter, const SegmentList& segments, const ViewState& view,
                       ViewSize size);

}  // namespace vimble::reference
