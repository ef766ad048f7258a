#pragma once
// The model's pictures as the shaded preview's textures, so that the window
// shows the bark and leaves an engine shows from the planted file.
//
// A Picture starts at its top row, OpenGL's texture at t = 0, which is where
// the models' V = 0 (the picture's bottom) must land: the rows go up turned
// over, and the meshes' texture coordinates are used as they are. Every
// texture has mipmaps, so that the bark of a far twig and a leaf a few
// pixels wide average their texels rather than flicker as the view turns.

#include <QOpenGLTexture>
#include <memory>

#include "export/pictures/picture.h"

namespace vimble::ui {

enum class TexelMeaning {
    // sRGB colours, which the shaders read back as linear light, and
    // whose mipmaps are averaged as light is.
    kColour,
    // Values as they stand, such as a normal map's directions.
    kData,
};

// Needs a current OpenGL context, in which the texture then lives and must
// be destroyed.
std::unique_ptr<QOpenGLTexture> makeTexture(const Picture& picture, TexelMeaning meaning,
                                            QOpenGLTexture::WrapMode wrap);

}  // namespace vimble::ui
