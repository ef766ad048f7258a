/*
 * Gives every ring corner its texture coordinates in one walk, carrying side count, branch length
 * and distance covered from a branch's start through its later segments.
 */
#include "export/mesh/wood_tex_vertices.h"

#include "export/mesh/branch_walk.h"

namespace vimble {

void WriteWoodTexVertices(const SegmentList& segments, const LevelList& levels,
                          TexVertexSink& sink) {
    int s = 0;
    double branch_length = 1;
    double along = 0;
    for (std::size_t i = kFirstMeshedSegment; i < segments.size(); ++i) {
        if (startsBranch(segments, i)) {
            s = sideCount(branchLevel(levels, segments[i]));
            branch_length = BranchLength(segments, i);
            along = 0;
        } else {
            along += segmentLength(segments[i]);
        }
        const double v = along / branch_length;
        // U stops short of 1: four sides give 0, 0.25, 0.5 and 0.75.
        for (int corner = 0; corner < s; ++corner)
            sink.texVertex(static_cast<double>(corner) / s, v);
    }
}

}  // namespace vimble
