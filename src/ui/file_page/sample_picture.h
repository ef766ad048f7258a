#pragma once
// The small picture of a sample tree that the Samples dialog shows: the tree
// grown from the sample's seed and drawn as the view draws it, front on and
// fitted into the picture.

#include <QImage>
#include <QSize>

#include "ui/file_page/sample_source.h"

namespace vimble::ui {

// A white picture of `size` with the sample's wireframe. A sample without a
// seed grows from a fixed one, so its picture stays the same. Throws Error
// when the tree cannot be grown or drawn.
QImage drawSamplePicture(const SampleTree& tree, QSize size);

}  // namespace vimble::ui
