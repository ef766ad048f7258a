/*
 * Turns a picture and its ready-made smaller levels into an OpenGL texture, flipping each level's
 * rows on the way. An OpenGL context must be current during the call, and the caller owns the
 * result.
 */
#include "ui/preview/preview_textures.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vimble::ui {

std::unique_ptr<QOpenGLTexture> makeTexture(const MipPictures& mips,
                                            QOpenGLTexture::WrapMode wrap) {
    assert(!mips.levels.empty());
    const Picture& base = mips.levels.front();
    auto texture = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
    // Colour is decoded from sRGB to linear when sampled; other texels, such as directions, must
    // reach the shader unconverted.
    texture->setFormat(mips.meaning == TexelMeaning::kColour ? QOpenGLTexture::SRGB8_Alpha8
                                                             : QOpenGLTexture::RGBA8_UNorm);
    texture->setSize(base.width, base.height);
    texture->setMipLevels(static_cast<int>(mips.levels.size()));
    // Qt generates mipmaps by default; here every level is supplied below.
    texture->setAutoMipMapGenerationEnabled(false);
    texture->allocateStorage(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
    std::vector<uint8_t> bottom_up;
    for (std::size_t level = 0; level < mips.levels.size(); ++level) {
        const Picture& picture = mips.levels[level];
        assert(picture.rgba.size() == static_cast<std::size_t>(picture.width) * picture.height * 4);
        const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
        // One buffer serves every level, resized to fit each.
        bottom_up.resize(picture.rgba.size());
        // OpenGL takes the bottom row first: at height 4, y = 0 copies picture row 3.
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(bottom_up.data() + static_cast<std::size_t>(y) * row,
                        picture.pixel(0, picture.height - 1 - y), row);
        // Rows of four-byte pixels are always four-byte aligned, OpenGL's
        // default unpack alignment, down to the one-pixel level.
        texture->setData(static_cast<int>(level), QOpenGLTexture::RGBA, QOpenGLTexture::UInt8,
                         bottom_up.data());
    }
    texture->setMinMagFilters(QOpenGLTexture::LinearMipMapLinear, QOpenGLTexture::Linear);
    texture->setWrapMode(wrap);
    return texture;
}

}  // namespace vimble::ui
