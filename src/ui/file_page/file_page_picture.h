#pragma once
// The picture on the File page: a small drawn tree, made in code so the
// program needs no image files.

#include <QPixmap>

namespace vimble::ui {

QPixmap filePagePicture(int size);

}  // namespace vimble::ui
