// `vimble plant`, driven through the built program.

#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/model_readers.h"
#include "app/run_vimble.h"
#include "tree/leaf_shape.h"
#include "tree/level.h"
#include "tree/level_list.h"
#include "tree/profile.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

using testing::readFileText;
using testing::RunResult;
using testing::TempFolder;
using testing::writeFileText;

// Trunk, branches and twigs; the twigs carry leaves, and the trunk's leaf
// type is a four-point user leaf, which must travel through the file.
LevelList leafyTree() {
    const GeneratorSettings settings;
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(settings.Deviation);
    levels[0].ChildMin = levels[0].ChildMax = 5;
    levels[1].ChildMin = levels[1].ChildMax = 4;
    levels[2].LeafNumber = 8;
    TLeafShape leaf;
    leaf.LastPoint = 3;
    leaf.X = {0, 0.3L, 0, -0.3L};
    leaf.Y = {0, 0.4L, 1, 0.4L};
    writeUserLeafBlock(levels[0], leaf);
    levels[0].LeafType = kUserLeaf;
    return levels;
}

// Runs with TMPDIR pointed at a folder of its own, so that a spool left
// behind would show.
class PlantTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tmpdir_ = (folder_.work().parent_path() / "tmp").string();
        std::filesystem::create_directory(tmpdir_);
        if (const char* old = std::getenv("TMPDIR"))
            old_tmpdir_ = old;
        ::setenv("TMPDIR", tmpdir_.c_str(), 1);
        SaveProperties((folder_ / "tree.dat").string(), leafyTree());
    }
    void TearDown() override {
        EXPECT_TRUE(std::filesystem::is_empty(tmpdir_)) << "a scratch file was left behind";
        if (old_tmpdir_)
            ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    RunResult plant(const std::vector<std::string>& args) {
        std::vector<std::string> all{"plant"};
        all.insert(all.end(), args.begin(), args.end());
        return folder_.run(all);
    }

    TempFolder folder_;
    std::string tmpdir_;
    std::optional<std::string> old_tmpdir_;
};

TEST_F(PlantTest, SameSeedPlantsTheSameModel) {
    const RunResult a = plant({"tree.dat", "a.cob", "--seed", "42"});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.err, "");
    const RunResult b = plant({"--seed", "42", "tree.dat", "B.CoB"});
    ASSERT_EQ(b.status, 0) << b.err;
    const RunResult c = plant({"tree.dat", "c.cob", "--seed", "43"});
    ASSERT_EQ(c.status, 0) << c.err;

    const std::string model = readFileText(folder_ / "a.cob");
    EXPECT_EQ(readFileText(folder_ / "B.CoB"), model);
    EXPECT_NE(readFileText(folder_ / "c.cob"), model);
    EXPECT_EQ(folder_.files(), (std::vector<std::string>{"B.CoB", "a.cob", "c.cob", "tree.dat"}));

    EXPECT_EQ(model.rfind("Caligari V00.01ALH             \nGrou V0.01", 0), 0u);
    EXPECT_NE(model.find("\nName Leaf\n"), std::string::npos);
    EXPECT_NE(model.find("\nFace verts 4 flags 0 mat 0\n<0,0> <1,1> <2,2> <3,3> \n"),
              std::string::npos);
    EXPECT_TRUE(model.ends_with("\nEND  V1.00 Id 0 Parent 0 Size        0"));
}

TEST_F(PlantTest, UnseededPlantsDiffer) {
    ASSERT_EQ(plant({"tree.dat", "a.cob"}).status, 0);
    ASSERT_EQ(plant({"tree.dat", "b.cob"}).status, 0);
    EXPECT_NE(readFileText(folder_ / "a.cob"), readFileText(folder_ / "b.cob"));
}

TEST_F(PlantTest, UnusableUserLeafWarnsAndPlants) {
    LevelList levels = leafyTree();
    levels[0].LengthProfile.values[4] = 7;  // eight points: more than a leaf holds
    SaveProperties((folder_ / "odd.dat").string(), levels);
    const RunResult r = plant({"odd.dat", "odd.cob", "--seed", "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errLines(),
              std::vector<std::string>{std::string("vimble: warning: ") + kInvalidUserLeaf});
    EXPECT_TRUE(std::filesystem::exists(folder_ / "odd.cob"));
}

TEST_F(PlantTest, FailuresChangeNothingOnDisk) {
    LevelList no_leaf_room = leafyTree();
    ConstProfile(no_leaf_room[2].LeafProfile, 0);  // leaves asked for, nowhere to put them
    SaveProperties((folder_ / "bare.dat").string(), no_leaf_room);
    LevelList no_cuts = leafyTree();
    no_cuts[1].LengthCuts = -1;  // growth divides by LengthCuts + 1
    SaveProperties((folder_ / "cuts.dat").string(), no_cuts);
    writeFileText(folder_ / "empty.dat", "");
    writeFileText(folder_ / "old.cob", "the user's old model");

    LevelList no_sides = leafyTree();
    no_sides[2].DiameterCuts = 0;  // twigs of no sides: no reader takes such a model
    SaveProperties((folder_ / "sides.dat").string(), no_sides);
    LevelList one_side = leafyTree();
    one_side[2].DiameterCuts = 1;  // twigs that are lines: COB takes them, OBJ does not
    SaveProperties((folder_ / "lines.dat").string(), one_side);
    writeFileText(folder_ / "empty.json", R"({"levels": []})");

    const struct {
        std::vector<std::string> args;
        int status;
        std::string error;  // a pattern for the one line of stderr
    } cases[] = {
        {{"bare.dat", "old.cob"},
         1,
         "vimble: level 3: LeafProfile is 0 at every cell of the branch's segments, which leaves "
         "its leaves no place \\(Division by zero\\)"},
        {{"cuts.dat", "old.cob"},
         1,
         "vimble: level 2: LengthCuts -1 leaves no segment length \\(Division by zero\\)"},
        {{"sides.dat", "old.cob"},
         1,
         "vimble: level 3: DiameterCuts 0 gives the branches no sides; a branch needs 1 or more "
         "\\(3 or more for a round one\\)"},
        {{"lines.dat", "lines.obj"},
         1,
         "vimble: level 3: DiameterCuts 1 makes the branches lines, which have no faces to "
         "draw; OBJ, glTF and DXF models need 2 or more \\(3 or more for a round branch; COB "
         "takes 1\\)"},
        {{"empty.dat", "old.cob"}, 1, "vimble: 'empty\\.dat': No properties set\\."},
        {{"empty.json", "old.cob"}, 1, "vimble: 'empty\\.json': No properties set\\."},
        {{"missing.dat", "old.cob"}, 1, "vimble: Cannot open 'missing\\.dat': .*"},
        {{"tree.dat", "old.txt"},
         2,
         "vimble: 'old\\.txt': unknown model type; the name must end in \\.cob, \\.obj, \\.glb or "
         "\\.dxf \\(see vimble plant --help\\)"},
        {{"tree.dat", "old.cob.txt"}, 2, "vimble: 'old\\.cob\\.txt': unknown model type; .*"},
        {{"tree.txt", "old.cob"},
         2,
         "vimble: 'tree\\.txt': unknown file type; a description's name ends in \\.dat or "
         "\\.json \\(see vimble plant --help\\)"},
        {{"tree.dat", "no/folder/old.cob"}, 1, "vimble: Cannot write .*"},
        {{"tree.dat", "old.cob", "--seed", "-1"},
         2,
         "vimble: '-1' is not a valid seed, a number 0\\.\\.18446744073709551615 \\(see vimble "
         "plant --help\\)"},
        {{"tree.dat", "old.cob", "--seed", "18446744073709551616"},
         2,
         "vimble: .* not a valid seed.*"},
        {{"tree.dat", "old.cob", "--seed"},
         2,
         "vimble: --seed needs a value \\(see vimble plant --help\\)"},
        {{"tree.dat", "old.cob", "--seed="}, 2, "vimble: --seed needs a value .*"},
        {{"tree.dat", "old.cob", "--seed", "1", "--seed=2"}, 2, "vimble: --seed is given twice .*"},
        {{"tree.dat", "old.cob", "--max-size", "2X"}, 2, "vimble: '2X' is not a valid size, .*"},
        {{"tree.dat", "old.cob", "--max-size=0"},
         2,
         "vimble: '0' is not a valid size: the limit must be above 0 \\(see vimble plant "
         "--help\\)"},
        {{"tree.dat", "old.cob", "--max-size", "0K"},
         2,
         "vimble: '0K' is not a valid size: the limit must be above 0 .*"},
        {{"tree.dat", "old.cob", "--max-size", "1"},
         1,
         "vimble: the model would take about .*, more than the limit of 1 byte; plant it with "
         "--max-size .* to allow that"},
        {{"tree.dat", "old.cob", "--size", "2G"},
         2,
         "vimble: unknown option \"--size\" for plant \\(see vimble plant --help\\)"},
        {{"tree.dat"}, 2, "vimble: plant takes 2 names, not 1 \\(see vimble plant --help\\)"},
    };
    const auto before = folder_.files();
    for (const auto& c : cases) {
        const RunResult r = plant(c.args);
        const std::string what = c.args[0] + " " + c.args.back();
        EXPECT_EQ(r.status, c.status) << what;
        const auto lines = r.errLines();
        ASSERT_EQ(lines.size(), 1u) << what << ": " << r.err;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.error))) << what << ": " << lines[0];
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(folder_.files(), before) << what;
        EXPECT_EQ(readFileText(folder_ / "old.cob"), "the user's old model") << what;
    }
}

// A name as long as a name may be is planted: the temporary beside it,
// which adds a dot and a suffix, is named shorter rather than too long.
TEST_F(PlantTest, ATargetOfTheLongestNameIsPlanted) {
    const std::string name = std::string(NAME_MAX - 4, 'n') + ".cob";
    const RunResult r = plant({"tree.dat", name, "--seed", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folder_.files(), (std::vector<std::string>{name, "tree.dat"}));
}

// A file the user may write, in a folder that takes no new file: the
// message says it is the folder, which the file's own permissions do not.
TEST_F(PlantTest, AFolderThatTakesNoNewFileIsNamed) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root makes files in any folder";
    std::filesystem::create_directory(folder_ / "fixed");
    writeFileText(folder_ / "fixed/tree.cob", "old");
    std::filesystem::permissions(
        folder_ / "fixed", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const RunResult r = plant({"tree.dat", "fixed/tree.cob"});
    std::filesystem::permissions(folder_ / "fixed", std::filesystem::perms::owner_all);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vimble: Cannot write 'fixed/tree.cob': cannot make a file in the folder 'fixed' "
              "(Permission denied)\n");
    EXPECT_EQ(readFileText(folder_ / "fixed/tree.cob"), "old");
}

// Both forms of a description plant the same model, and an option's value
// may follow it or be joined to it by "=".
TEST_F(PlantTest, JsonInputAndJoinedOptionsPlantTheSameModel) {
    ASSERT_EQ(folder_.run({"convert", "tree.dat", "tree.json"}).status, 0);
    ASSERT_EQ(plant({"tree.dat", "a.cob", "--seed", "3"}).status, 0);
    const RunResult b = plant({"--seed=3", "tree.json", "b.cob"});
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.err, "");
    EXPECT_EQ(readFileText(folder_ / "b.cob"), readFileText(folder_ / "a.cob"));
    // After "--" a name may begin with "-".
    const RunResult c = plant({"--seed", "3", "--", "tree.json", "-c.cob"});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(readFileText(folder_ / "-c.cob"), readFileText(folder_ / "a.cob"));
}

// The model is measured before it is written; beyond the limit nothing is
// written and the line says how large, the limit, and the option to pass.
TEST_F(PlantTest, AModelBeyondTheSizeLimitIsRefusedBeforeWriting) {
    const RunResult small = plant({"tree.dat", "tree.cob", "--seed", "1", "--max-size", "20K"});
    ASSERT_EQ(small.status, 1);
    const std::regex refusal(
        "vimble: the model would take about ([0-9.]+) (KiB|MiB), more than the limit of 20 KiB; "
        "plant it with --max-size ([0-9]+)(K|M) to allow that");
    const auto lines = small.errLines();
    ASSERT_EQ(lines.size(), 1u) << small.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, refusal)) << lines[0];
    EXPECT_EQ(folder_.files(), std::vector<std::string>{"tree.dat"});

    // The size it names lets the same tree through.
    const RunResult allowed =
        plant({"tree.dat", "tree.cob", "--seed", "1", "--max-size=" + m[3].str() + m[4].str()});
    ASSERT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_TRUE(std::filesystem::exists(folder_ / "tree.cob"));
}

TEST_F(PlantTest, TheDefaultLimitStopsAHugeModel) {
    // 32000 children of 129 segments of 127 sides: some 70 GB of model.
    LevelList levels;
    for (int i = 0; i < 2; ++i)
        levels.AddLevel(0.3L);
    for (int i = 0; i < 2; ++i) {
        levels[i].LengthCuts = 127;
        levels[i].DiameterCuts = 127;
        levels[i].LengthNoise = 0;
    }
    levels[0].ChildMin = levels[0].ChildMax = 32000;
    SaveProperties((folder_ / "huge.dat").string(), levels);
    const RunResult r = plant({"huge.dat", "huge.cob", "--seed", "1"});
    EXPECT_EQ(r.status, 1);
    const auto lines = r.errLines();
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("vimble: the model would take about [0-9.]+ "
                                                      "GiB, more than the limit of 2 GiB; plant "
                                                      "it with --max-size [0-9]+G to allow that")))
        << lines[0];
    EXPECT_FALSE(std::filesystem::exists(folder_ / "huge.cob"));
}

// Another reader of the format must see the group with its two objects.
TEST_F(PlantTest, AssimpReadsTheTreeGroup) {
    VIMBLE_NEED_READER(testing::assimpMissing());
    ASSERT_EQ(plant({"tree.dat", "tree.cob", "--seed", "7"}).status, 0);
    const std::string model = readFileText(folder_ / "tree.cob");
    const std::string out_path = (folder_.work().parent_path() / "assimp.txt").string();
    const std::string command =
        "assimp info '" + (folder_ / "tree.cob").string() + "' -v > '" + out_path + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string info = readFileText(out_path);

    // "Tree" holds "Wood" (mesh 0) and "Leaf" (mesh 1), in that order.
    EXPECT_NE(info.find("Meshes:             2"), std::string::npos) << info;
    const std::size_t tree = info.find("Tree\n");
    const std::size_t wood = info.find("Wood (mesh 0)");
    const std::size_t leaf = info.find("Leaf (mesh 1)");
    ASSERT_NE(tree, std::string::npos) << info;
    EXPECT_TRUE(tree < wood && wood < leaf && leaf != std::string::npos) << info;
    // The leaf mesh has every leaf vertex of the file (the reader may split
    // the four-point leaves into triangles, so faces are not compared).
    const std::size_t leaf_object = model.find("\nName Leaf\n");
    ASSERT_NE(leaf_object, std::string::npos);
    const std::string label = "World Vertices ";
    const std::size_t count_at = model.find(label, leaf_object) + label.size();
    const std::string count = model.substr(count_at, model.find('\n', count_at) - count_at);
    EXPECT_NE(info.find("1 (): [" + count + " / 0 / "), std::string::npos) << info;
}

}  // namespace
}  // namespace vimble
