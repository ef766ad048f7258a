#include "ui/preview/preview_textures.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vimble::ui {

std::unique_ptr<QOpenGLTexture> makeTexture(const Picture& picture, TexelMeaning meaning,
                                            QOpenGLTexture::WrapMode wrap) {
    assert(picture.width > 0 && picture.height > 0);
    assert(picture.rgba.size() == static_cast<std::size_t>(picture.width) * picture.height * 4);
    const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
    std::vector<uint8_t> bottom_up(picture.rgba.size());
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(bottom_up.data() + static_cast<std::size_t>(y) * row,
                    picture.pixel(0, picture.height - 1 - y), row);

    auto texture = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
    texture->setFormat(meaning == TexelMeaning::kColour ? QOpenGLTexture::SRGB8_Alpha8
                                                        : QOpenGLTexture::RGBA8_UNorm);
    texture->setSize(picture.width, picture.height);
    texture->setMipLevels(texture->maximumMipLevels());
    texture->allocateStorage(QOpenGLTexture::RGBA, QOpenGLTexture::UInt8);
    // Rows of four-byte pixels are always four-byte aligned, OpenGL's
    // default unpack alignment.
    texture->setAutoMipMapGenerationEnabled(false);
    texture->setData(0, QOpenGLTexture::RGBA, QOpenGLTexture::UInt8, bottom_up.data());
    texture->generateMipMaps();
    texture->setMinMagFilters(QOpenGLTexture::LinearMipMapLinear, QOpenGLTexture::Linear);
    texture->setWrapMode(wrap);
    return texture;
}

}  // namespace vimble::ui
