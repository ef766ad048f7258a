#pragma once
// The fixed frame of the model file, an ASCII trueSpace object
// ("Caligari V00.01ALH"): the header, the chunk lines of the group and the two
// polygon objects, their materials and the END chunk. Every line ends in a
// single line feed except the END line, which is the file's last byte.
// Identifiers and sizes are fixed text, never computed.

#include <cstdint>
#include <string_view>

#include "export/mesh/block_pipeline.h"
#include "export/mesh/leaf_spool.h"

namespace vimble {

// Each piece is appended to `out`, a block for the file's pipeline.

// The file header, then the group "Tree" when the tree has leaves, then the
// head of the polygon object "Wood" up to its transform.
void WriteCobHeader(ByteBlock& out, bool hasLeaves);

// "<label><count>" as one line, e.g. "World Vertices 4".
void WriteCobCount(ByteBlock& out, std::string_view label, int32_t count);

// The units and the material of Wood.
void WriteCobWoodTail(ByteBlock& out);

// The polygon object "Leaf" through `pipeline`: the (m + 1) * leafTotal
// vertex rows of the spool, the m + 1 texture vertices shared by all
// leaves, one face per leaf, then its units and material. The spool must be
// complete once the blocks given to the pipeline before are written; this
// drains the pipeline for that. The object's vertex indices are 32-bit
// signed numbers: more leaf vertices than they can number throw Error
// saying so.
void WriteCobLeafObject(BlockPipeline& pipeline, LeafSpool& spool, int m, int64_t leafTotal);

// The END chunk, without a line feed.
void WriteCobEnd(ByteBlock& out);

}  // namespace vimble
