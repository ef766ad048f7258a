#pragma once
// How large a model of a grown tree will be, worked out before anything is
// written: a few descriptions of a few kilobytes grow trees whose models take
// hundreds of gigabytes, and a user should be asked (or an option should say
// so) before such a file is started.
//
// The counts are exact; the bytes are those of the COB file, exact for the
// texture vertices and faces and estimated for the vertex rows (whose digits
// depend on the ring noise and leaf placement, which are not drawn here) and
// the leaves (their number follows the leaf settings of each branch).

#include <cstdint>
#include <string>

#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"

namespace vimble {

struct ModelSizeEstimate {
    int64_t wood_vertices = 0;  // as CountWoodVertices, without its 32-bit bound
    int64_t wood_faces = 0;     // as CountWoodFaces
    int64_t leaves = 0;         // about as many as the export places
    int leaf_points = 0;        // m + 1 of every leaf; 0 without leaves
    uint64_t cob_bytes = 0;     // the size of the COB model file
};

// One walk of the segment list, no drawing from any generator. The levels
// must not be empty; a LeafType that is none of the table's counts as no
// leaves (the export refuses it with its own message).
ModelSizeEstimate estimateModelSize(const SegmentList& segments, const LevelList& levels,
                                    const LeafShapes& shapes);

// The default bound on a model's size in the command line: 2 GiB.
inline constexpr uint64_t kDefaultModelSizeLimit = uint64_t{2} << 30;

// "2 GiB", "512 MiB", "1.5 KiB", "700 bytes": a size as a person reads it.
std::string sizeText(uint64_t bytes);

}  // namespace vimble
