#pragma once
// A picture's mipmap levels made on the processor, so that the preview fills
// a texture level by level and never asks the graphics card for its own
// mipmaps: on a software renderer the first such request builds a shader
// and keeps the window waiting for a fifth of a second. Made beside the
// window's thread with the pictures themselves. Standard C++ only.

#include <vector>

#include "export/pictures/picture.h"

namespace vimble::ui {

enum class TexelMeaning {
    // sRGB colours, which the shaders read back as linear light, and
    // whose mipmaps are averaged as light is.
    kColour,
    // Values as they stand, such as a normal map's directions.
    kData,
};

struct MipPictures {
    TexelMeaning meaning = TexelMeaning::kColour;
    // The picture, then each level half the one before (rounded down, at
    // least one pixel) down to one pixel, as OpenGL sizes them.
    std::vector<Picture> levels;
};

// Each level's pixel averages the four of the level above it that it
// covers (those inside it where a size is odd); colours are averaged as
// linear light and turned back to sRGB, alpha and data as they stand.
MipPictures mipPictures(Picture picture, TexelMeaning meaning);

}  // namespace vimble::ui
