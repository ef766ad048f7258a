#pragma once
// PNG pictures through libpng: the pictures the program makes are encoded
// for the model files, and the user's own pictures (--bark, --leaf) are
// checked before anything is planted.

#include <cstdint>
#include <string>
#include <vector>

#include "export/pictures/picture.h"

namespace vimble {

// The PNG bytes of `picture`, RGBA, eight bits a channel. The same picture
// always gives the same bytes. Throws Error if libpng fails.
std::vector<uint8_t> encodePng(const Picture& picture);

// Decodes PNG bytes of any colour type and depth into RGBA, eight bits a
// channel. Throws Error("<what> is not a PNG picture") when the bytes do
// not start with the PNG signature, and Error("<what> is not a readable PNG
// picture: <libpng's reason>") when they are damaged; `what` names the
// bytes for the message, as "'bark.png'".
Picture decodePng(const std::vector<uint8_t>& bytes, const std::string& what);

// A PNG file as the user gave it: its bytes, kept as they are so that the
// model carries exactly the user's picture, and its decoded pixels.
struct PngFile {
    std::string path;
    std::vector<uint8_t> bytes;
    Picture picture;
};

// Reads and checks a PNG file. Throws Error("Cannot read '<path>': <reason>")
// when it cannot be read (missing, a folder, no permission), and decodePng's
// errors, naming the file, when it is not a PNG picture.
PngFile readPngFile(const std::string& path);

}  // namespace vimble
