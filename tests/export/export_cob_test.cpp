// Whole model files: the exact bytes, the layout with leaves, and what a
// failed export leaves on disk.

#include <gtest/gtest.h>

#include <sstream>

#include "export/export_fixtures.h"
#include "export/formats/export_cob.h"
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

// Runs ExportCob on small hand-made trees and on grown ones, then compares the written file with
// expected lines or walks it as a reader would. The fixture gives each test one folder for the
// model and another for temporary files, so leftovers in either can be seen. Successful exports
// mostly go through exportToText, whose result is split by linesOf and searched for a known line
// from which the other positions are counted. The refusal tests call ExportCob directly, check the
// message, and then check that the disk holds just what it held before.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every export runs with its own TMPDIR, so that the tests see the spool.
class ExportCobTest : public ::testing::Test {
  protected:
    // TMPDIR is set while the members are built, before any test body runs, so an export started
    // by a test already finds it.
    ExportCobTest() : tmp_override_(tmp_.path().string()) { InitLeafShapes(shapes_); }

    // A new generator is made from the seed on every call, so equal arguments must give equal
    // bytes. The spool check comes after ExportCob has returned, when its temporary file must be
    // gone.
    std::string exportToText(const SegmentList& segments, const LevelList& levels,
                             uint64_t seed = 1) {
        const std::string path = out_ / "tree.cob";
        Random rnd(seed);
        ExportCob(path, segments, levels, shapes_, rnd);
        EXPECT_TRUE(tmp_.files().empty()) << "the spool was left behind";
        return readFile(path);
    }

    ScratchFolder tmp_;
    ScratchFolder out_;
    // Must stay declared after tmp_, whose path it is built from. Members are destroyed in reverse
    // order, so TMPDIR is restored before the folder it names is removed.
    TmpDirOverride tmp_override_;
    LeafShapes shapes_;
};

// One segment gives a single ring of four corners, so there are no side faces, just two caps over
// the same corners in opposite order. The texture vertices step by a quarter, one for each of the
// four sides. The text ends without a line break, and that is part of the comparison.
const char kOneSegmentFile[] =
    "Caligari V00.01ALH             \n"
    "PolH V0.02 Id 1906584 Parent 0 Size -1\n"
    "Name Wood\n"
    "center 0 0 1\n"
    "x axis 1 0 0\n"
    "y axis 0 1 0\n"
    "z axis 0 0 1\n"
    "Transform\n"
    "1 0 0 0\n"
    "0 1 0 0\n"
    "0 0 1 1\n"
    "0 0 0 1\n"
    "World Vertices 4\n"
    "0.100000 0.000000 1.000000\n"
    "0.000000 0.100000 1.000000\n"
    "-0.100000 0.000000 1.000000\n"
    "0.000000 -0.100000 1.000000\n"
    "Texture Vertices 4\n"
    "0.000000 0.000000\n"
    "0.250000 0.000000\n"
    "0.500000 0.000000\n"
    "0.750000 0.000000\n"
    "Faces 2\n"
    "Face verts 4 flags 0 mat 0\n"
    "<3,0> <2,0> <1,0> <0,0> \n"
    "Face verts 4 flags 0 mat 0\n"
    "<0,0> <1,0> <2,0> <3,0> \n"
    "Unit V0.01 Id 1906585 Parent 1906584 Size 00000009\n"
    "Units 5\n"
    "Mat1 V0.05 Id 1906068 Parent 1906584 Size 00000109\n"
    "mat# 0\n"
    "shader: phong  facet: auto32\n"
    "rgb 0.8235294,0.8235294,0.8235294\n"
    "alpha 1  ka 0.1  ks 0.1  exp 0  ior 1\n"
    "END  V1.00 Id 0 Parent 0 Size        0";

TEST_F(ExportCobTest, OneUprightSegmentGivesTheExactFile) {
    const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2)});
    EXPECT_EQ(exportToText(segments, levelsOf({plainLevel(4)})), kOneSegmentFile);
}

// A model of no tree, of a growth that stopped half-way, or with tubes of
// no sides would be empty, wrong or unreadable: none is started.
TEST_F(ExportCobTest, TreesThatMakeNoSoundModelAreRefused) {
    // The trunk lies on level 0 and the branch on level 1, while the messages count levels from 1.
    // Bad sides on the second level are therefore an error once the branch is there, and harmless
    // when the trunk stands alone.
    const TSegment trunk = segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2);
    const TSegment branch = segment({0, 0, 1}, {1, 0, 1}, 0.1, 1, 3);
    // The segments are those of a tree that exports well, so the complete flag alone must cause
    // the refusal.
    SegmentList stopped = withStub({trunk});
    stopped.complete = false;
    const std::string no_tree = "No tree grown. Try with grow button on properties page.";
    const struct {
        const char* name;
        SegmentList segments;
        LevelList levels;
        std::string error;
    } cases[] = {
        {"nothing grown", SegmentList{}, levelsOf({plainLevel(4)}), no_tree},
        {"only the root stub", withStub({}), levelsOf({plainLevel(4)}), no_tree},
        {"growth that stopped", stopped, levelsOf({plainLevel(4)}), no_tree},
        {"no sides", withStub({trunk}), levelsOf({plainLevel(0)}),
         "level 1: DiameterCuts 0 gives the branches no sides; a branch needs 1 or more (3 or "
         "more for a round one)"},
        {"negative sides on the branches", withStub({trunk, branch}),
         levelsOf({plainLevel(4), plainLevel(-3)}),
         "level 2: DiameterCuts -3 gives the branches no sides; a branch needs 1 or more (3 or "
         "more for a round one)"},
        {"levels past the tree serve no branch", withStub({trunk}),
         levelsOf({plainLevel(4), plainLevel(0)}), ""},
    };
    const std::string path = out_ / "tree.cob";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, because a successful export replaces it and the next case
        // needs the old bytes back.
        test::writeFile(path, "the user's old model");
        Random rnd(1);
        try {
            ExportCob(path, c.segments, c.levels, shapes_, rnd);
            // Reached when nothing was thrown, so it passes just for the case whose expected error
            // is empty.
            EXPECT_EQ(c.error, "") << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        // Compares two truth values: the old bytes must survive exactly when an error was
        // expected. For the case without an error it demands that the file has changed.
        EXPECT_EQ(readFile(path) == "the user's old model", !c.error.empty());
        EXPECT_TRUE(tmp_.files().empty());
        EXPECT_EQ(out_.files(), std::vector<std::string>{"tree.cob"});
    }
}

// A growth that stops leaves the segments grown so far to be drawn, but no
// model is made of them.
TEST_F(ExportCobTest, APlantAfterAFailedGrowIsRefused) {
    // Two children on the first level make the growth go on to the second, where LengthCuts of -1
    // makes it throw. By then the trunk is already in the list.
    LevelList levels = levelsOf({plainLevel(4), plainLevel(4)});
    levels[0].ChildMin = levels[0].ChildMax = 2;
    levels[1].LengthCuts = -1;
    SegmentList segments;
    Random rnd(3);
    EXPECT_THROW(GrowTree(levels, segments, rnd), Error);
    // The root stub counts as one segment, so more than one means that something real was grown.
    // Otherwise the refusal below could come from an empty tree instead of a stopped growth.
    ASSERT_GT(segments.size(), 1u);
    try {
        ExportCob(out_ / "tree.cob", segments, levels, shapes_, rnd);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "No tree grown. Try with grow button on properties page.");
    }
    EXPECT_TRUE(out_.files().empty());
}

// Two segments of three sides give two rings, corners 0 to 2 and 3 to 5, and five faces: a cap,
// three sides and a cap. Side i joins i, i + 1, i + 4 and i + 3, and the last one wraps round to 0
// and 3. Side corners use their own number as the texture index too, while cap corners use 0. Cap
// lines end with a space and side lines don't.
TEST_F(ExportCobTest, SideCornersRepeatTheirIndex) {
    const SegmentList segments = withStub(
        {segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2), segment({0, 0, 1}, {0, 0, 2}, 0.1, 0, 2)});
    const auto lines = linesOf(exportToText(segments, levelsOf({plainLevel(3)})));
    const auto faces = std::find(lines.begin(), lines.end(), "Faces 5");
    ASSERT_NE(faces, lines.end());
    const std::vector<std::string> expected{"Face verts 3 flags 0 mat 0", "<2,0> <1,0> <0,0> ",
                                            "Face verts 4 flags 0 mat 0", "<0,0> <1,1> <4,4> <3,3>",
                                            "Face verts 4 flags 0 mat 0", "<1,1> <2,2> <5,5> <4,4>",
                                            "Face verts 4 flags 0 mat 0", "<2,2> <0,0> <3,3> <5,5>",
                                            "Face verts 3 flags 0 mat 0", "<3,0> <4,0> <5,0> "};
    EXPECT_EQ(std::vector<std::string>(faces + 1, faces + 11), expected);
}

// Level 1 carries five leaves of the given type on its one segment.
LevelList fiveLeaves(int8_t type) {
    // LeafProfile is 100 everywhere, so the leaves find a place wherever the segment's position
    // falls. A profile of 0 makes the same level fail to export.
    TLevel lv = plainLevel(4);
    lv.LeafNumber = 5;
    lv.Length = 1;
    lv.LeafType = type;
    ConstProfile(lv.LeafProfile, 100);
    return levelsOf({lv});
}

// A leaf of this type has three corners, so five leaves give 15 vertices and five faces. The three
// texture vertices are written once and shared by all the leaves.
TEST_F(ExportCobTest, LeavesMakeATreeGroupWithALeafObject) {
    const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2, 50)});
    const std::string text = exportToText(segments, fiveLeaves(1));  // "3P", m = 2
    const auto lines = linesOf(text);
    const std::vector<std::string> head{"Caligari V00.01ALH             ",
                                        "Grou V0.01 Id 2040352 Parent 0 Size 00000107",
                                        "Name Tree",
                                        "center 0 0 1",
                                        "x axis 1 0 0",
                                        "y axis 0 1 0",
                                        "z axis 0 0 1",
                                        "Transform",
                                        "1 0 0 0",
                                        "0 1 0 0",
                                        "0 0 1 0",
                                        "0 0 0 1",
                                        "Unit V0.01 Id 2040353 Parent 2040352 Size 00000009",
                                        "Units 2",
                                        "PolH V0.02 Id 1906584 Parent 2040352 Size -1",
                                        "Name Wood"};
    ASSERT_GT(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 16), head);

    // The Leaf object follows the Wood material, and END follows it.
    const auto leaf =
        std::find(lines.begin(), lines.end(), "PolH V0.02 Id 0441499 Parent 2040352 Size -1");
    ASSERT_NE(leaf, lines.end());
    EXPECT_EQ(*(leaf - 1), "alpha 1  ka 0.1  ks 0.1  exp 0  ior 1");
    const std::vector<std::string> leaf_head{"Name Leaf",    "center 0 0 1",     "x axis 1 0 0",
                                             "y axis 0 1 0", "z axis 0 0 1",     "Transform",
                                             "1 0 0 0",      "0 1 0 0",          "0 0 1 1",
                                             "0 0 0 1",      "World Vertices 15"};
    EXPECT_EQ(std::vector<std::string>(leaf + 1, leaf + 12), leaf_head);
    // Eleven head lines follow the PolH line, so the vertices begin at leaf + 12, and the texture
    // list begins after the 15 of them.
    const auto tex = leaf + 12 + 15;
    const std::vector<std::string> leaf_tex{"Texture Vertices 3", "1.000000 0.000000",
                                            "0.944957 0.327195", "0.785887 0.618370", "Faces 5"};
    EXPECT_EQ(std::vector<std::string>(tex, tex + 5), leaf_tex);
    // The last face belongs to the fifth leaf: its vertices start at 4 * 3 = 12, while its texture
    // indices start again at 0.
    const std::vector<std::string> tail{"Face verts 3 flags 0 mat 0",
                                        "<12,0> <13,1> <14,2> ",
                                        "Unit V0.01 Id 1906786 Parent 0441499 Size 00000009",
                                        "Units 5",
                                        "Mat1 V0.05 Id 1906783 Parent 0441499 Size 00000115",
                                        "mat# 0",
                                        "shader: phong  facet: auto32",
                                        "rgb 0.3647059,0.7411765,0.3098039",
                                        "alpha 1  ka 0.1  ks 0.1  exp 0.04  ior 1.48",
                                        "END  V1.00 Id 0 Parent 0 Size        0"};
    EXPECT_EQ(std::vector<std::string>(lines.end() - 10, lines.end()), tail);
    // linesOf returns the same lines with or without a final line break, so the end of the file
    // has to be checked on the raw text.
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);  // the spool's line ends stay behind
}

// With four corners to a leaf, the second leaf's vertices start at 4 and its texture indices at 0.
// Each face takes two lines, so its corners are at faces + 4.
TEST_F(ExportCobTest, LeafCornersCountThroughAllLeaves) {
    const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2, 50)});
    const auto lines = linesOf(exportToText(segments, fiveLeaves(4)));  // m = 3
    const auto faces = std::find(lines.begin(), lines.end(), "Faces 5");
    ASSERT_NE(faces, lines.end());
    EXPECT_EQ(*(faces + 1), "Face verts 4 flags 0 mat 0");
    EXPECT_EQ(*(faces + 2), "<0,0> <1,1> <2,2> <3,3> ");
    EXPECT_EQ(*(faces + 4), "<4,0> <5,1> <6,2> <7,3> ");
}

// Reads the counts and checks each list holds what its count announces and
// every face corner points into its object's lists.
struct CobObject {
    std::string name;
    int vertices = 0;
    int tex = 0;
    int faces = 0;
};

// Walks the lines with one index, i, which each step moves past what it has read. A count that is
// too large or too small leaves i on the wrong line, and the next label check then fails.
std::vector<CobObject> checkStructure(const std::string& text) {
    const auto lines = linesOf(text);
    std::vector<CobObject> objects;
    std::size_t i = 0;
    // Reads the number after the label and moves to the next line. Reading with at() makes a file
    // that ends too early throw instead of running past the vector.
    auto count = [&](const std::string& label) {
        EXPECT_EQ(lines.at(i).rfind(label, 0), 0u) << lines.at(i);
        return std::stoi(lines.at(i++).substr(label.size()));
    };
    for (; i < lines.size(); ++i) {
        // The group's name is passed over because no vertex, texture or face lists follow it.
        if (lines[i].rfind("Name ", 0) != 0 || lines[i] == "Name Tree")
            continue;
        CobObject obj;
        obj.name = lines[i].substr(5);
        // Skips the name, the center, three axes, the Transform line and its four rows, ten lines
        // in all, to land on the vertex count.
        i += 10;
        obj.vertices = count("World Vertices ");
        for (int v = 0; v < obj.vertices; ++v, ++i) {
            double x = 0, y = 0, z = 0;
            EXPECT_EQ(std::sscanf(lines.at(i).c_str(), "%lf %lf %lf", &x, &y, &z), 3) << lines[i];
        }
        obj.tex = count("Texture Vertices ");
        i += static_cast<std::size_t>(obj.tex);
        obj.faces = count("Faces ");
        for (int f = 0; f < obj.faces; ++f) {
            // The number of corners starts after the 11 characters of "Face verts ", and stoi
            // stops at the space behind it.
            const int corners = std::stoi(lines.at(i++).substr(11));
            std::istringstream in(lines.at(i++));
            int seen = 0;
            // Each round reads one corner such as <4,0>. The loop ends when no further '<' can be
            // read, so the space at the end of a cap line does no harm.
            for (char lt = 0, comma = 0, gt = 0; in >> lt;) {
                int v = -1, t = -1;
                in >> v >> comma >> t >> gt;
                EXPECT_TRUE(v >= 0 && v < obj.vertices && t >= 0 && t < obj.tex);
                ++seen;
            }
            EXPECT_EQ(seen, corners);
        }
        // The Unit line must come right after the last face, which shows that the face count was
        // not too small.
        EXPECT_EQ(lines.at(i).rfind("Unit V0.01", 0), 0u);
        objects.push_back(obj);
    }
    return objects;
}

// Equal ChildMin and ChildMax leave no range for the number of children: four on the first level
// and three on the second. The third level is given the leaves, so the export has both a Wood and
// a Leaf object.
LevelList grownLevels() {
    const GeneratorSettings settings;
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(settings.Deviation);
    levels[0].ChildMin = levels[0].ChildMax = 4;
    levels[1].ChildMin = levels[1].ChildMax = 3;
    levels[2].LeafNumber = 6;
    return levels;
}

TEST_F(ExportCobTest, GrownTreeListsMatchTheirCounts) {
    const LevelList levels = grownLevels();
    // Growth has its own generator, apart from the one that exportToText makes, so the exports
    // below differ in their export seed alone.
    Random grow_rnd(11);
    SegmentList segments;
    GrowTree(levels, segments, grow_rnd);
    const std::string text = exportToText(segments, levels, 5);
    const auto objects = checkStructure(text);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].name, "Wood");
    EXPECT_GT(objects[0].faces, 0);
    EXPECT_EQ(objects[1].name, "Leaf");
    EXPECT_EQ(objects[1].tex, 3);
    // Every leaf is one face with three corners of its own, so no vertex is shared between leaves.
    EXPECT_EQ(objects[1].vertices, 3 * objects[1].faces);
    EXPECT_GT(objects[1].faces, 0);

    // The same generator state gives the same bytes.
    EXPECT_EQ(exportToText(segments, levels, 5), text);
    // The tree is the same in both calls, so a difference shows that the export itself draws
    // random numbers.
    EXPECT_NE(exportToText(segments, levels, 6), text);
}

TEST_F(ExportCobTest, FailedExportLeavesTheDiskAsItWas) {
    const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2, 50)});
    LevelList no_profile = fiveLeaves(1);
    ConstProfile(no_profile[0].LeafProfile, 0);
    const std::string path = out_ / "tree.cob";
    // Written just once, before the loop: none of the cases may change it, so each one finds the
    // file as the last one left it.
    test::writeFile(path, "the user's old model");

    const struct {
        const char* name;
        std::string target;
        LevelList levels;
        const char* tmpdir;
        std::string error;  // the start of the message
    } cases[] = {
        {"leaf step cannot be formed", path, no_profile, nullptr,
         "level 1: LeafProfile is 0 at every cell of the branch's segments, which leaves its "
         "leaves no place (Division by zero)"},
        {"folder missing", out_ / "no/such/folder/tree.cob", fiveLeaves(1), nullptr,
         "Cannot write '" + (out_ / "no/such/folder/tree.cob") + "'"},
        {"spool cannot be made", path, fiveLeaves(1), "/nonexistent-vimble-tmp",
         "Cannot create a temporary file in '/nonexistent-vimble-tmp'"},
        // Grown, then every level deleted: nothing to take the side counts from.
        {"no levels left", path, LevelList{}, nullptr, "No properties set."},
    };
    for (const auto& c : cases) {
        std::optional<TmpDirOverride> tmpdir;
        // Lasts for one round of the loop. Its destructor then puts back the fixture's TMPDIR, so
        // the next case uses tmp_ again.
        if (c.tmpdir)
            tmpdir.emplace(c.tmpdir);
        Random rnd(1);
        try {
            ExportCob(c.target, segments, c.levels, shapes_, rnd);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Error& e) {
            // Compares just the beginning of the message, as long as the expected text, so
            // whatever the message adds after it is left open.
            EXPECT_EQ(std::string(e.what()).substr(0, c.error.size()), c.error) << c.name;
        }
        EXPECT_TRUE(tmp_.files().empty()) << c.name;
        // Also shows that the missing folders of the second case were not created on the way to
        // the failure.
        EXPECT_EQ(out_.files(), std::vector<std::string>{"tree.cob"}) << c.name;
        EXPECT_EQ(readFile(path), "the user's old model") << c.name;
    }
}

}  // namespace
}  // namespace vimble
