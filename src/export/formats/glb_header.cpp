/*
 * Adds up the whole file's length first, so a file too large throws before any header is built;
 * the binary data itself is left to the caller.
 */
#include "export/formats/glb_header.h"

#include <limits>

#include "tree/error.h"

namespace vimble {

std::string glbHead(std::string_view json, uint64_t bin_bytes, std::string_view what) {
    // JSON of 100 bytes with 40 binary bytes gives 12 + 8 + 100 + 8 + 40 = 168.
    const uint64_t total = 12 + 8 + json.size() + (bin_bytes > 0 ? 8 + bin_bytes : 0);
    if (total > std::numeric_limits<uint32_t>::max())
        throw Error("The " + std::string(what) +
                    " is too large for a glb file: " + std::to_string(total) +
                    " bytes, more than the 4294967295 its 32-bit length can hold");
    std::string head;
    head.reserve(28 + json.size());
    // Little-endian, byte by byte.
    auto word = [&head](uint64_t v) {
        for (int i = 0; i < 4; ++i)
            head += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    head += "glTF";
    word(2);
    word(total);
    word(json.size());
    head += "JSON";
    head += json;
    if (bin_bytes > 0) {
        word(bin_bytes);
        // The explicit length keeps the type's closing zero byte.
        head.append("BIN\0", 4);
    }
    return head;
}

}  // namespace vimble
