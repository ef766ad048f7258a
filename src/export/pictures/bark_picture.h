#pragma once
// The bark the program paints for the wood: a picture that tiles seamlessly
// in both directions, its vertical running along the branch (the picture's
// top towards the branch's tip), and a tangent-space normal map of the same
// relief, as glTF takes it (+X right, +Y up the picture, +Z out of it).

#include "export/pictures/picture.h"

namespace vimble {

struct BarkPictures {
    Picture colour;  // opaque sRGB base colour
    Picture normal;  // the relief's normals, (n + 1) / 2 in R, G, B; A = 255
};

// Always the same pictures: they depend on nothing but the program.
BarkPictures makeBarkPictures();

}  // namespace vimble
