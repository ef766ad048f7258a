// The size of a model, worked out before it is written, against the model
// that is then written.

#include "export/model_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "export/export_fixtures.h"
#include "export/formats/export_cob.h"
#include "export/mesh/wood_counts.h"
#include "grow/growth.h"
#include "tree/profile.h"

namespace vimble {
namespace {

using test::levelsOf;
using test::plainLevel;
using test::ScratchFolder;
using test::segment;
using test::TmpDirOverride;
using test::withStub;

// The levels come from a function called inside the test, so each LevelList is built when its case
// runs and not during static initialisation.
struct TreeCase {
    const char* name;
    std::function<LevelList()> levels;
    uint64_t seed;
};

// The edit runs only after all the levels are added, so it may index l[0] up to l[count - 1] and
// no further.
LevelList grown(int count, std::function<void(LevelList&)> edit) {
    LevelList levels;
    for (int i = 0; i < count; ++i)
        levels.AddLevel(0.3L);
    edit(levels);
    return levels;
}

// Trees of every shape the estimate must follow: far from the origin and
// near it, thin and many-sided tubes, with and without leaves.
const TreeCase kTrees[] = {
    {"one default level", [] { return grown(1, [](LevelList&) {}); }, 1},
    {"three levels with leaves",
     [] {
         return grown(3, [](LevelList& l) {
             l[0].ChildMin = l[0].ChildMax = 6;
             l[1].ChildMin = l[1].ChildMax = 5;
             l[2].LeafNumber = 12;
         });
     },
     2},
    {"many sides and cuts",
     [] {
         return grown(2, [](LevelList& l) {
             l[0].DiameterCuts = l[1].DiameterCuts = 60;
             l[0].LengthCuts = l[1].LengthCuts = 100;
             l[0].ChildMin = l[0].ChildMax = 40;
         });
     },
     3},
    {"a large tree far from the origin",
     [] {
         // Lengths in the millions put more digits before the point in the file's text rows, so
         // the bytes per row grow while the counts do not.
         return grown(2, [](LevelList& l) {
             l[0].Length = 5e6;
             l[0].MaxDiameter = 3e4;
             l[0].ChildMin = l[0].ChildMax = 30;
             l[1].LeafNumber = 3;
             l[1].LeafSize = 100;
         });
     },
     4},
};

TEST(ModelSize, CountsAreExactAndBytesClose) {
    for (const TreeCase& c : kTrees) {
        SCOPED_TRACE(c.name);
        const LevelList levels = c.levels();
        SegmentList segments;
        // One generator grows the tree and then goes on into ExportCob. The estimate is given no
        // generator, so it cannot foresee the draws of the export: the counts must match exactly,
        // the bytes only within a tolerance.
        Random rnd(c.seed);
        GrowTree(levels, segments, rnd);
        LeafShapes shapes;
        InitLeafShapes(shapes);
        const ModelSizeEstimate e = estimateModelSize(segments, levels, shapes);
        EXPECT_EQ(e.wood_vertices, CountWoodVertices(segments, levels));
        EXPECT_EQ(e.wood_faces, CountWoodFaces(segments, levels));

        const ScratchFolder out;
        const ScratchFolder tmp;
        // Declared after the folder it points at, so it is destroyed before that folder is.
        const TmpDirOverride tmp_override(tmp.path().string());
        const std::string path = out / "tree.cob";
        ExportCob(path, segments, levels, shapes, rnd);
        const auto actual = static_cast<double>(std::filesystem::file_size(path));
        // The margin is relative: a file of 1,000,000 bytes allows 30,000 either way.
        EXPECT_NEAR(static_cast<double>(e.cob_bytes), actual, 0.03 * actual)
            << e.cob_bytes << " estimated, " << actual << " written";
    }
}

// The estimate walks the segments only: a tree whose model would take more
// than ten gigabytes is measured in a moment, its size past 32 bits.
TEST(ModelSize, HugeModelsAreMeasuredWithoutOverflow) {
    SegmentList segments = withStub({});
    const int16_t branches = 8000;
    // Each branch is 129 unit segments stacked end to end. Branch 0 is on the first level and the
    // others on the second, numbered from 2.
    for (int16_t b = 0; b < branches; ++b)
        for (int k = 0; k < 129; ++k)
            segments.append(segment({0, 0, 1.0 * k}, {0, 0, k + 1.0}, 0.5, b > 0, b + 2, 0));
    LeafShapes shapes;
    InitLeafShapes(shapes);
    const ModelSizeEstimate e =
        estimateModelSize(segments, levelsOf({plainLevel(127), plainLevel(127)}), shapes);
    // Each segment gives one ring of 127 corners: 8000 * 129 * 127 = 131,064,000.
    EXPECT_EQ(e.wood_vertices, int64_t{branches} * 129 * 127);
    // Two caps, and 127 sides in each of the 128 gaps between rings: 8000 * 16,258 = 130,064,000.
    EXPECT_EQ(e.wood_faces, int64_t{branches} * (2 + 128 * 127));
    EXPECT_GT(e.cob_bytes, uint64_t{10} << 30);
    EXPECT_EQ(e.leaves, 0);
}

// The unit changes at exactly 1024, and a fraction is shown only when there is one. 200 MiB is
// 0.195 GiB, so 15 GiB and 200 MiB round to 15.2. The limit's row also pins the value of that
// constant.
TEST(ModelSize, SizesAsPeopleReadThem) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KiB"},
        {1536, "1.5 KiB"},
        {kDefaultModelSizeLimit, "2 GiB"},
        {uint64_t{15} << 30 | uint64_t{200} << 20, "15.2 GiB"},
        {uint64_t{3} << 40, "3 TiB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace vimble
