#pragma once
// The grown tree as a picture: the window's wireframe drawing, through the
// same QPainter canvas, into an image instead of onto the screen. Needs no
// display and no application object: nothing here draws text.

#include <QImage>
#include <string>

#include "app/render/picture_frame.h"
#include "grow/segment.h"

namespace vimble::render {

// A white picture of frame.size with the tree drawn as the window draws it,
// shifted by the frame's shift. Throws Error as DrawTree does.
QImage drawTreePicture(const SegmentList& segments, const PictureFrame& frame);

// Writes the picture as PNG safely: on failure the old file stays as it was.
// Throws Error naming the file.
void savePng(const QImage& picture, const std::string& path);

}  // namespace vimble::render
