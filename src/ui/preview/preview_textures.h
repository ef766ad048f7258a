#pragma once
// The model's pictures as the shaded preview's textures, so that the window
// shows the bark and leaves an engine shows from the planted file.
//
// A Picture starts at its top row, OpenGL's texture at t = 0, which is where
// the models' V = 0 (the picture's bottom) must land: the rows go up turned
// over, and the meshes' texture coordinates are used as they are. Every
// texture has mipmaps, so that the bark of a far twig and a leaf a few
// pixels wide average their texels rather than flicker as the view turns;
// they come made (picture_mips.h).

#include <QOpenGLTexture>
#include <memory>

#include "ui/preview/picture_mips.h"

namespace vimble::ui {

// Needs a current OpenGL context, in which the texture then lives and must
// be destroyed.
std::unique_ptr<QOpenGLTexture> makeTexture(const MipPictures& mips, QOpenGLTexture::WrapMode wrap);

}  // namespace vimble::ui
