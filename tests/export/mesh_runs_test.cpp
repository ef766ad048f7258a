// Meshing in runs of whole branches on several threads gives the very mesh
// of one walk of the tree: the same ring noise and leaves (each run starts
// with the generator where one walk has it there), the same numbering
// across the runs, and the generator left where one walk leaves it.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "export/export_fixtures.h"
#include "export/mesh/block_pipeline.h"
#include "export/mesh/branch_runs.h"
#include "export/mesh/mesh_source.h"
#include "tree/profile.h"

namespace vimble {
namespace {

// A grown tree of some 160 branches with leaves on its twigs, and a leaf
// profile that leaves some segments without leaves.
test::PlantableTree leafyTree() {
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(GeneratorSettings{}.Deviation);
    levels[0].ChildMin = levels[0].ChildMax = 12;
    levels[1].ChildMin = levels[1].ChildMax = 12;
    levels[1].LeafNumber = 2;
    levels[2].LeafNumber = 7;
    LinProfile(levels[2].LeafProfile, true);
    levels[0].LeafType = 4;  // four points
    return test::grownFrom(std::move(levels), 31);
}

// Everything a walk makes, as bytes: a run's mesh or the whole tree's.
class MeshBytes final : public MeshVisitor {
  public:
    explicit MeshBytes(std::string& out) : out_(out) {}
    void woodBranch(const WoodBranch& b) override {
        put(b.base);
        put(b.sides);
        put(b.segment_count);
        putAll(b.corners);
        putAll(b.outward);
        putAll(b.tex);
        put(b.faces.size());
        for (const BranchFace& f : b.faces) {
            // Field by field: the record has padding.
            put(f.first);
            put(f.count);
            put(f.cap);
        }
        putAll(b.face_corners);
        put(b.start_normal);
        put(b.end_normal);
    }
    void leaf(std::span<const TPoint3D> points) override {
        out_ += 'L';
        putAll(points);
    }

  private:
    template <class T>
    void put(const T& v) {
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    template <class Range>
    void putAll(const Range& r) {
        put(r.size());
        for (const auto& v : r)
            put(v);
    }
    std::string& out_;
};

constexpr unsigned kAllParts = kWoodCorners | kWoodTex | kWoodFaces | kLeaves;

TEST(MeshRuns, RunsOnThreadsMakeTheMeshOfOneWalk) {
    const test::PlantableTree t = leafyTree();
    const Random rnd(77);
    MeshSource whole(t.segments, t.levels, t.shapes, rnd);
    ASSERT_TRUE(whole.hasLeaves());
    ASSERT_GT(whole.woodVertexCount(), 3 * kRunCorners) << "too few runs to see their seams";

    // Each set of parts takes its own path through the leaves and the ring
    // noise: made, only drawn for, or not drawn at all.
    for (const unsigned parts :
         {kAllParts, unsigned{kWoodCorners}, unsigned{kWoodPositions | kLeaves}, unsigned{kLeaves},
          unsigned{kWoodTex | kWoodFaces}}) {
        std::string expected;
        MeshBytes one_walk(expected);
        whole.walk(parts, one_walk);
        const int64_t leaves = whole.leafTotal();
        Random after = whole.randomAfter();

        // Runs of a few corners cut most branches' neighbours apart; the
        // last size is the one the writers use.
        for (const int64_t run_corners : {int64_t{1}, int64_t{50}, kRunCorners}) {
            for (const unsigned workers : {kCallerThreadOnly, 2u, 6u}) {
                const std::string what = "parts " + std::to_string(parts) + ", runs of " +
                                         std::to_string(run_corners) + ", " +
                                         std::to_string(workers) + " workers";
                MeshSource source(t.segments, t.levels, t.shapes, rnd);
                std::string got;
                BlockPipeline pipeline(
                    [&got](const ByteBlock& b) { got.append(b.data(), b.size()); }, workers);
                source.walkInRuns(
                    parts, pipeline,
                    [](MeshRun& run, ByteBlock& out, ByteBlock&) {
                        std::string bytes;
                        MeshBytes mesh(bytes);
                        run.walk(mesh);
                        out.append(bytes);
                    },
                    run_corners);
                pipeline.drain();
                EXPECT_TRUE(got == expected) << what;
                if (parts & (kWoodCorners | kLeaves)) {
                    EXPECT_EQ(source.leafTotal(), leaves) << what;
                    Random left = source.randomAfter();
                    Random one = after;
                    EXPECT_EQ(left.next(), one.next()) << what;
                }
            }
        }
    }
}

TEST(MeshRuns, ThePlanCountsWhatComesBeforeEveryRun) {
    const test::PlantableTree t = leafyTree();
    const Random rnd(5);
    MeshSource whole(t.segments, t.levels, t.shapes, rnd);
    for (const unsigned counters : {0u, 3u}) {
        BranchRuns runs(t.segments, t.levels, t.shapes, &rnd, counters, 100);
        BranchRun run;
        std::size_t next_segment = kFirstMeshedSegment;
        int64_t branches = 0, corners = 0, leaves = 0;
        int count = 0;
        while (runs.next(run)) {
            ++count;
            EXPECT_EQ(run.first_segment, next_segment);
            EXPECT_TRUE(startsBranch(t.segments, run.first_segment));
            EXPECT_EQ(run.branches_before, branches);
            EXPECT_EQ(run.corners_before, corners);
            EXPECT_EQ(run.leaves_before, leaves);
            EXPECT_EQ(run.segment_leaves.size(), run.end_segment - run.first_segment);
            ASSERT_TRUE(run.rnd.has_value());
            for (std::size_t i = run.first_segment; i < run.end_segment; ++i) {
                if (startsBranch(t.segments, i))
                    ++branches;
                corners += sideCount(branchLevel(t.levels, t.segments[i]));
            }
            if (run.end_segment < t.segments.size()) {
                EXPECT_GE(run.corners, 100);
            }
            leaves += run.leaves;
            next_segment = run.end_segment;
        }
        EXPECT_EQ(next_segment, t.segments.size());
        EXPECT_EQ(corners, whole.woodVertexCount());
        EXPECT_EQ(branches, whole.branchCount());
        EXPECT_EQ(runs.leafTotal(), leaves);
        EXPECT_GT(count, 10);
        EXPECT_FALSE(runs.failure());
    }
}

}  // namespace
}  // namespace vimble
