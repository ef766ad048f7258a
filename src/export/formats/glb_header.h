#pragma once
// The bytes that open a glb file: its 12-byte header, the JSON chunk, and the
// binary chunk's 8-byte header when there is binary data. Every glb this
// program writes (a tree, its compressed form, a forest) starts so.

#include <cstdint>
#include <string>
#include <string_view>

namespace vimble {

// `json` is the JSON chunk's text, padded to a multiple of four bytes;
// `bin_bytes` the binary chunk's length, a multiple of four, 0 for none.
// Throws Error("The <what> is too large for a glb file: ...") for a file
// beyond the 4 GiB its 32-bit length can hold.
std::string glbHead(std::string_view json, uint64_t bin_bytes, std::string_view what);

}  // namespace vimble
