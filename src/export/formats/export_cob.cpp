#include "export/formats/export_cob.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "export/formats/cob_rows.h"
#include "export/formats/cob_writer.h"
#include "export/mesh/branch_runs.h"
#include "export/mesh/leaf_placement.h"
#include "export/mesh/leaf_spool.h"
#include "export/mesh/wood_counts.h"
#include "export/mesh/wood_faces.h"
#include "export/mesh/wood_tex_vertices.h"
#include "export/mesh/wood_vertices.h"
#include "export/plant_cancel.h"
#include "export/plant_checks.h"
#include "tree/error.h"

namespace vimble {

namespace {

// One wood list of the COB file made from a run of whole branches, seen as
// a tree of their own: rows for the file, and leaf rows for the spool.
using CobPass = std::function<void(const BranchRun& run, const SegmentList& part, CobRowText& rows,
                                   CobRowText& leaf_rows)>;

// Hands every run of `runs` to the pipeline, its rows made by `pass` on the
// pipeline's threads; the pipeline's next blocks follow the runs' in the
// file. The first failure in the order of the tree is thrown here or by the
// pipeline's next submit() or drain().
void passInRuns(const SegmentList& segments, BranchRuns& runs, BlockPipeline& pipeline,
                CobPass pass) {
    // Every job holds the pass: the last of them may run after this returns.
    const auto shared = std::make_shared<const CobPass>(std::move(pass));
    BranchRun run;
    while (runs.next(run))
        pipeline.submit([&segments, shared, run](ByteBlock& out, ByteBlock& side) {
            SegmentList part;
            copyAsTree(segments, run.first_segment, run.end_segment, part);
            CobRowText rows(out);
            CobRowText leaf_rows(side);
            (*shared)(run, part, rows, leaf_rows);
        });
    if (runs.failure()) {
        // The plan stopped at a branch that its run fails on in turn, unless
        // a run before fails first: the earliest failure is the one thrown.
        pipeline.drain();
        std::rethrow_exception(runs.failure());
    }
}

}  // namespace

void ExportCob(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, unsigned workers,
               const std::atomic<bool>* cancel) {
    stopIfCancelled(cancel);
    checkPlantable(segments, levels);
    // Both files clean up after themselves: the model is renamed into place
    // only by commit(), and the spool is removed when it goes out of scope,
    // so a failure at any step leaves the disk as it was.
    SafeFileWriter file(file_name);
    LeafSpool spool;
    const bool hasLeaves = TreeHasLeaves(levels);

    // Every list is made in runs of whole branches on several threads and
    // written in order, the frame's lines between them. The vertex pass
    // draws: its plan gives every run the generator as one pass would have
    // it there.
    BlockPipeline pipeline([&file](const ByteBlock& b) { file.write(b.data(), b.size()); }, workers,
                           [&spool](const ByteBlock& b) { spool.write(b.data(), b.size()); });
    pipeline.stopWhen(cancel);
    ByteBlock text;
    WriteCobHeader(text, hasLeaves);
    // A vertex row takes about 36 bytes, a texture vertex 18, a face 70.
    BranchRuns vertex_runs(segments, levels, shapes, &rnd, leafCountersFor(pipeline.workers()),
                           runCornersFor(40));

    // The leaves are made during the vertex pass, where each branch's first
    // segment is at hand, and wait in the spool until the wood is complete.
    WriteCobCount(text, "World Vertices ", CountWoodVertices(segments, levels));
    pipeline.submitBytes(text);
    passInRuns(segments, vertex_runs, pipeline,
               [&levels, &shapes, hasLeaves](const BranchRun& run, const SegmentList& part,
                                             CobRowText& rows, CobRowText& leaf_rows) {
                   Random run_rnd = *run.rnd;
                   std::optional<LeafPlacer> leaves;
                   BranchStartHook on_branch_start;
                   if (hasLeaves) {
                       leaves.emplace(part, levels, shapes, run_rnd, leaf_rows);
                       // `first` counts in `part`, behind the root stub.
                       on_branch_start = [&](std::size_t first, const TLevel& level) {
                           const std::size_t at = run.first_segment + first - kFirstMeshedSegment;
                           leaves->PlaceBranchLeaves(
                               first, level, run.leavesOf(at, branchEnd(part, first) - first));
                       };
                   }
                   WriteWoodVertices(part, levels, run_rnd, rows, on_branch_start);
               });

    WriteCobCount(text, "Texture Vertices ", CountWoodVertices(segments, levels));
    pipeline.submitBytes(text);
    BranchRuns tex_runs(segments, levels, shapes, nullptr, 0, runCornersFor(18));
    passInRuns(segments, tex_runs, pipeline,
               [&levels](const BranchRun&, const SegmentList& part, CobRowText& rows, CobRowText&) {
                   WriteWoodTexVertices(part, levels, rows);
               });

    WriteCobCount(text, "Faces ", CountWoodFaces(segments, levels));
    pipeline.submitBytes(text);
    BranchRuns face_runs(segments, levels, shapes, nullptr, 0, runCornersFor(70));
    passInRuns(
        segments, face_runs, pipeline,
        [&levels](const BranchRun& run, const SegmentList& part, CobRowText& rows, CobRowText&) {
            // The vertex count fits 32 bits, so every corner index does.
            WriteWoodFaces(part, levels, rows, static_cast<int32_t>(run.corners_before));
        });
    WriteCobWoodTail(text);
    pipeline.submitBytes(text);

    if (hasLeaves)
        WriteCobLeafObject(pipeline, spool, LeafPointCount(levels, shapes) - 1,
                           vertex_runs.leafTotal());
    WriteCobEnd(text);
    pipeline.submitBytes(text);
    pipeline.drain();
    file.commit();
    rnd = vertex_runs.randomAfter();
}

}  // namespace vimble
