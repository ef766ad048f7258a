#include "export/export_cob.h"

#include <optional>

#include "export/cob_rows.h"
#include "export/cob_writer.h"
#include "export/leaf_placement.h"
#include "export/leaf_spool.h"
#include "export/plant_checks.h"
#include "export/wood_counts.h"
#include "export/wood_faces.h"
#include "export/wood_tex_vertices.h"
#include "export/wood_vertices.h"
#include "tree/error.h"

namespace vimble {

void ExportCob(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd) {
    checkPlantable(segments, levels);
    // Both files clean up after themselves: the model is renamed into place
    // only by commit(), and the spool is removed when it goes out of scope,
    // so a failure at any step leaves the disk as it was.
    SafeFileWriter file(file_name);
    LeafSpool spool;

    const bool hasLeaves = TreeHasLeaves(levels);
    WriteCobHeader(file, hasLeaves);

    // The leaves are made during the vertex pass, where each branch's first
    // segment is at hand, and wait in the spool until the wood is complete.
    std::optional<LeafPlacer> leaves;
    BranchStartHook on_branch_start;
    if (hasLeaves) {
        leaves.emplace(segments, levels, shapes, rnd, spool);
        on_branch_start = [&leaves](std::size_t first, const TLevel& level) {
            leaves->PlaceBranchLeaves(first, level);
        };
    }

    CobRowWriter rows(file);
    WriteCobCount(file, "World Vertices ", CountWoodVertices(segments, levels));
    WriteWoodVertices(segments, levels, rnd, rows, on_branch_start);
    rows.flush();
    WriteCobCount(file, "Texture Vertices ", CountWoodVertices(segments, levels));
    WriteWoodTexVertices(segments, levels, rows);
    rows.flush();
    WriteCobCount(file, "Faces ", CountWoodFaces(segments, levels));
    WriteWoodFaces(segments, levels, rows);
    rows.flush();
    WriteCobWoodTail(file);

    if (leaves)
        WriteCobLeafObject(file, spool, leaves->lastPoint(), leaves->LeafTotal());
    WriteCobEnd(file);
    file.commit();
}

}  // namespace vimble
