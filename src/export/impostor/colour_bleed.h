#pragma once
// Colour for the transparent pixels of a cut-out picture. A reader that
// filters it, or makes smaller copies for the distance, blends the pixels at
// the edge of the shape with those just outside it; if those were black, the
// shape would get a dark rim. So every pixel of no alpha takes the colour of
// the shape nearest it, fading into the average of wider and wider
// surroundings further out.

#include "export/pictures/picture.h"

namespace vimble {

// Sets the colour of every pixel whose alpha is 0 from the pixels with
// alpha around it; leaves the others and all alpha as they are. A picture
// without any alpha is left alone.
void bleedColour(Picture& picture);

}  // namespace vimble
