// The model files of a tree of many runs, planted with one, two and many
// threads: the same bytes every time, the bytes of one pass over the tree,
// the generator left in one place, and the first failure in the order of
// the tree reported whichever thread meets which failure first.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "export/export_fixtures.h"
#include "export/export_model.h"
#include "export/formats/cob_rows.h"
#include "export/mesh/block_pipeline.h"
#include "export/mesh/branch_runs.h"
#include "export/mesh/leaf_placement.h"
#include "export/mesh/wood_counts.h"
#include "export/mesh/wood_faces.h"
#include "export/mesh/wood_tex_vertices.h"
#include "export/mesh/wood_vertices.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/profile.h"

namespace vimble {
namespace {

using test::levelsOf;
using test::plainLevel;
using test::readFile;
using test::ScratchFolder;
using test::segment;
using test::TmpDirOverride;
using test::withStub;

using Tree = test::PlantableTree;

// Some 800 branches on four levels, leaves on the last two: more ring
// corners than three of the longest runs hold.
Tree grownTree() {
    LevelList levels;
    for (int i = 0; i < 4; ++i)
        levels.AddLevel(GeneratorSettings{}.Deviation);
    for (int i = 0; i < 3; ++i)
        levels[i].ChildMin = levels[i].ChildMax = 9;
    levels[2].LeafNumber = 1;
    levels[3].LeafNumber = 5;
    return test::grownFrom(std::move(levels), 2024);
}

const unsigned kWorkerCounts[] = {kCallerThreadOnly, 2, 8};

class ModelThreadsTest : public ::testing::Test {
  protected:
    ModelThreadsTest() : tmp_override_(tmp_.path().string()) {}
    void TearDown() override { EXPECT_TRUE(tmp_.files().empty()) << "a scratch file was left"; }

    ScratchFolder tmp_;
    ScratchFolder out_;
    TmpDirOverride tmp_override_;
};

TEST_F(ModelThreadsTest, EveryThreadCountPlantsTheSameBytes) {
    const Tree t = grownTree();
    ASSERT_GT(CountWoodVertices(t.segments, t.levels), 3 * runCornersFor(1));
    std::optional<double> next_draw;
    for (const ModelFormatInfo& f : kModelFormats) {
        std::optional<std::string> first;
        for (const unsigned workers : kWorkerCounts) {
            const std::string path = out_ / (std::string("tree.") + f.extension);
            Random rnd(8);
            ExportModel(f.format, path, t.segments, t.levels, t.shapes, rnd, workers);
            const std::string bytes = readFile(path);
            if (!first)
                first = bytes;
            EXPECT_TRUE(bytes == *first) << f.extension << " with " << workers << " workers";
            // Every format and every count leaves the generator in one place.
            const double next = rnd.next();
            if (!next_draw)
                next_draw = next;
            EXPECT_EQ(next, *next_draw) << f.extension << " with " << workers << " workers";
        }
    }
}

// The wood lists and the leaf rows of the COB file as one pass over the
// whole tree spells them, the leaves placed from the vertex pass.
struct OnePass {
    std::string vertices, tex, faces, leaves;
};

OnePass onePass(const Tree& t, Random rnd) {
    ByteBlock vertices, tex, faces, leaves;
    {
        CobRowText vertex_rows(vertices);
        CobRowText leaf_rows(leaves);
        LeafPlacer placer(t.segments, t.levels, t.shapes, rnd, leaf_rows);
        WriteWoodVertices(t.segments, t.levels, rnd, vertex_rows,
                          [&placer](std::size_t first, const TLevel& level) {
                              placer.PlaceBranchLeaves(first, level);
                          });
    }
    {
        CobRowText rows(tex);
        WriteWoodTexVertices(t.segments, t.levels, rows);
    }
    {
        CobRowText rows(faces);
        WriteWoodFaces(t.segments, t.levels, rows);
    }
    auto text = [](const ByteBlock& b) { return std::string(b.data(), b.size()); };
    return {text(vertices), text(tex), text(faces), text(leaves)};
}

TEST_F(ModelThreadsTest, CobRunsSpellTheListsOfOnePass) {
    const Tree t = grownTree();
    const OnePass expected = onePass(t, Random(3));
    for (const unsigned workers : kWorkerCounts) {
        Random rnd(3);
        ExportModel(ModelFormat::Cob, out_ / "tree.cob", t.segments, t.levels, t.shapes, rnd,
                    workers);
        const std::string cob = readFile(out_ / "tree.cob");
        const auto vertices = std::to_string(CountWoodVertices(t.segments, t.levels));
        const std::string wood = "World Vertices " + vertices + "\n" + expected.vertices +
                                 "Texture Vertices " + vertices + "\n" + expected.tex + "Faces " +
                                 std::to_string(CountWoodFaces(t.segments, t.levels)) + "\n" +
                                 expected.faces + "Unit V0.01 Id 1906585";
        EXPECT_NE(cob.find(wood), std::string::npos) << workers << " workers";
        const std::size_t leaf_rows = cob.find("World Vertices ", cob.find("Name Leaf\n"));
        ASSERT_NE(leaf_rows, std::string::npos);
        const std::size_t first_row = cob.find('\n', leaf_rows) + 1;
        EXPECT_TRUE(cob.compare(first_row, expected.leaves.size(), expected.leaves) == 0 &&
                    cob.compare(first_row + expected.leaves.size(), 17, "Texture Vertices ") == 0)
            << workers << " workers";
    }
}

// ---- Failures ----

// Thirty upright branches of 400 segments each on a level of six sides,
// so that every few branches fill a run. Branch `bad_leaves` is on a level
// that asks for leaves but leaves them no place; branch `bad_ring` ends a
// segment at infinity.
Tree faultyTree(int bad_leaves, int bad_ring) {
    Tree t;
    TLevel leafy = plainLevel(6);
    leafy.LeafNumber = 3;
    ConstProfile(leafy.LeafProfile, 0);
    t.levels = levelsOf({plainLevel(6), leafy});
    InitLeafShapes(t.shapes);
    t.segments = withStub({});
    for (int16_t branch = 0; branch < 30; ++branch) {
        const double x = branch;
        for (int i = 0; i < 400; ++i) {
            TSegment s = segment({x, 0, i * 0.01}, {x, 0, (i + 1) * 0.01}, 0.05,
                                 branch == bad_leaves ? 1 : 0, static_cast<int16_t>(branch + 2));
            if (branch == bad_ring && i == 200)
                s.EndPoint.Z = std::numeric_limits<double>::infinity();
            t.segments.append(s);
        }
    }
    return t;
}

TEST_F(ModelThreadsTest, TheFirstFailureOfTheTreeIsReported) {
    const struct {
        int bad_leaves;
        int bad_ring;
        const char* error;  // a part of the message
    } cases[] = {
        {2, 25, "level 2: LeafProfile is 0 at every cell"},
        // The plan of the runs meets the leaves first; the ring before them
        // still fails first.
        {25, 2, "level 1: a ring corner is not a finite number"},
    };
    for (const auto& c : cases) {
        const Tree t = faultyTree(c.bad_leaves, c.bad_ring);
        for (const ModelFormatInfo& f : kModelFormats) {
            for (const unsigned workers : kWorkerCounts) {
                const std::string what = std::string(f.extension) + " with " +
                                         std::to_string(workers) + " workers, " + c.error;
                Random rnd(1);
                try {
                    ExportModel(f.format, out_ / (std::string("tree.") + f.extension), t.segments,
                                t.levels, t.shapes, rnd, workers);
                    ADD_FAILURE() << what << ": no error";
                } catch (const Error& e) {
                    EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
                        << what << ": " << e.what();
                }
            }
        }
        EXPECT_TRUE(out_.files().empty());
    }
}

}  // namespace
}  // namespace vimble
