#pragma once
// The fixed frame of the model file, an ASCII trueSpace object
// ("Caligari V00.01ALH"): the header, the chunk lines of the group and the two
// polygon objects, their materials and the END chunk. Every line ends in a
// single line feed except the END line, which is the file's last byte.
// Identifiers and sizes are fixed text, never computed.

#include <cstdint>
#include <string_view>

#include "export/leaf_spool.h"
#include "tree/safe_file.h"

namespace vimble {

// The file header, then the group "Tree" when the tree has leaves, then the
// head of the polygon object "Wood" up to its transform.
void WriteCobHeader(SafeFileWriter& file, bool hasLeaves);

// "<label><count>" as one line, e.g. "World Vertices 4".
void WriteCobCount(SafeFileWriter& file, std::string_view label, int32_t count);

// The units and the material of Wood.
void WriteCobWoodTail(SafeFileWriter& file);

// The polygon object "Leaf": (m + 1) * leafTotal vertex rows copied from the
// spool, the m + 1 texture vertices shared by all leaves, one face per leaf,
// then its units and material. The object's vertex indices are 32-bit
// signed numbers: more leaf vertices than they can number throw Error
// saying so.
void WriteCobLeafObject(SafeFileWriter& file, LeafSpool& spool, int m, int64_t leafTotal);

// The END chunk, without a line feed.
void WriteCobEnd(SafeFileWriter& file);

}  // namespace vimble
