// `vimble forest` as a user runs it: sample trees and description files as
// species, the file checked by the Khronos glTF-Validator and loaded by
// three.js (instanced meshes, or one mesh node per tree), the same seed the
// same bytes, and every mistake one line that writes nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/model_readers.h"
#include "app/run_vimble.h"
#include "app/test_errors.h"
#include "tree/level_list.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

using testing::expectFailureLine;
using testing::readFileText;
using testing::RunResult;
using testing::TempFolder;
using testing::toolsFolder;

// Runs a node script of tests/tools on `model`: its exit status and output.
std::pair<int, std::string> runTool(const TempFolder& folder, const char* script,
                                    const std::string& model) {
    // The output goes beside the work folder, not into it, so it does not mix with the files the
    // program writes there. Each run overwrites the last one's text.
    const std::string out = (folder.work().parent_path() / "tool.txt").string();
    // The quotes keep paths with spaces whole in the shell. Standard error is sent to the same
    // file, so a script's complaint ends up in the text a failed check prints.
    const std::string command = "node '" + toolsFolder() + "/" + script + "' '" +
                                (folder / model).string() + "' > '" + out + "' 2>&1";
    // std::system gives a wait status, not an exit code. It is unpacked here, and a shell that did
    // not exit normally counts as -1, which no check for 0 accepts.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFileText(out)};
}

class ForestCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A description file beside two samples.
        LevelList levels;
        for (int i = 0; i < 3; ++i)
            levels.AddLevel(0.3L);
        // Equal minimum and maximum leave the child counts no range to vary in.
        levels[0].ChildMin = levels[0].ChildMax = 4;
        levels[1].ChildMin = levels[1].ChildMax = 3;
        levels[2].LeafNumber = 5;
        // The species list in forest() names this file, and the test of mistakes expects it to be
        // the only file in the folder after each failed run.
        SaveProperties((folder_ / "hazel.dat").string(), levels);
    }

    // Plants the forest the tests' numbers rest on: 5 + 4 + 3 = 12 trees, and two variants of each
    // of three species, so 6 variants. Extra options go after the fixed ones; callers add only
    // options that are not already in the list. The run's status is left for the caller to check.
    RunResult forest(const std::string& model, std::vector<std::string> more = {}) {
        std::vector<std::string> args{
            "forest",     model,   "--species", "birch:5,sapling:4,hazel.dat:3",
            "--area",     "40x30", "--spacing", "4",
            "--variants", "2",     "--seed",    "3"};
        args.insert(args.end(), more.begin(), more.end());
        return folder_.run(args);
    }

    TempFolder folder_;
};

TEST_F(ForestCommandTest, ValidAndLoadedByThreeJsInBothForms) {
    VIMBLE_NEED_READER(testing::gltfValidatorMissing());
    VIMBLE_NEED_READER(testing::threeJsMissing());
    // Each variant or tree has a wood mesh and a leaf mesh. With gpu the 6 variants give 6 x 2 =
    // 12 meshes, each drawn several times over; with nodes the 12 trees give 12 x 2 = 24 meshes
    // drawn once. An each_instances of -1 means the count per mesh is not checked, as only the sum
    // is known beforehand.
    const struct {
        const char* instancing;
        std::size_t meshes;      // what three.js makes of the file
        int64_t each_instances;  // how many trees each draws
    } cases[] = {{"gpu", 12, -1}, {"nodes", 24, 1}};
    for (const auto& c : cases) {
        const std::string model = std::string(c.instancing) + ".glb";
        const RunResult r = forest(model, {"--instancing", c.instancing});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, model + ": 12 trees of 6 variants, trunks at least 4 m apart\n");
        const auto [valid, report] = runTool(folder_, "validate.mjs", model);
        EXPECT_EQ(valid, 0) << c.instancing << ":\n" << report;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. What the report says after the two counts is left open.
        EXPECT_EQ(report.rfind("errors 0 warnings 0 ", 0), 0u) << report;
        const auto [loaded, text] = runTool(folder_, "three_load.mjs", model);
        // The text is JSON only when the script succeeded, so the test stops here before trying to
        // parse an error message.
        ASSERT_EQ(loaded, 0) << text;
        const nlohmann::json got = nlohmann::json::parse(text);
        EXPECT_EQ(got["root"], nlohmann::json::parse(R"(["Forest"])"));
        ASSERT_EQ(got["meshes"].size(), c.meshes) << c.instancing;
        // The sum of instances must be 24 in both forms, 12 trees x 2 meshes, however gpu
        // instancing shares the trees out among the variants.
        int64_t drawn = 0;
        for (const auto& mesh : got["meshes"]) {
            if (c.each_instances > 0) {
                EXPECT_EQ(mesh["instances"], c.each_instances);
            }
            drawn += mesh["instances"].get<int64_t>();
        }
        // A wood and a leaf mesh for every tree.
        EXPECT_EQ(drawn, 24) << c.instancing;
    }
}

TEST_F(ForestCommandTest, TheSameSeedGivesTheSameBytes) {
    ASSERT_EQ(forest("a.glb").status, 0);
    ASSERT_EQ(forest("b.glb").status, 0);
    ASSERT_EQ(forest("c.glb", {"--leaves", "card"}).status, 0);
    EXPECT_EQ(readFileText(folder_ / "a.glb"), readFileText(folder_ / "b.glb"));
    // The third forest differs from the first only in its leaves option. That its bytes differ
    // shows that the equality above is not met by just any two forests.
    EXPECT_NE(readFileText(folder_ / "a.glb"), readFileText(folder_ / "c.glb"));
}

// The JSON chunk of a glb file, which follows the 12-byte header and its
// own 8-byte chunk header.
nlohmann::json glbJson(const std::string& bytes) {
    // Reads a 32-bit little-endian number, starting from its highest byte. Bytes 01 02 00 00 give
    // 0x201, which is 513. A file too short for it makes at() throw instead of reading past the
    // end.
    const auto word = [&](std::size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
        return v;
    };
    // Bytes 12 to 15 hold the chunk's length and 16 to 19 its type, so the JSON text begins at 20
    // and runs for the length read at 12.
    return nlohmann::json::parse(bytes.substr(20, word(12)));
}

TEST_F(ForestCommandTest, EveryVariantCarriesItsLevelsOfDetail) {
    ASSERT_EQ(forest("lod.glb", {"--lod", "3"}).status, 0);
    const nlohmann::json gltf = glbJson(readFileText(folder_ / "lod.glb"));
    int full = 0, lighter = 0;
    for (const auto& node : gltf["nodes"]) {
        // A glTF node need not have a name; one without counts as the empty string and matches
        // neither test below.
        const std::string name = node.value("name", "");
        if (name == "Tree_LOD0") {
            ++full;
            // The full tree links to its lighter forms, so three levels of detail mean two ids.
            EXPECT_EQ(node["extensions"]["MSFT_lod"]["ids"].size(), 2u);
        }
        if (name == "Tree_LOD1" || name == "Tree_LOD2")
            ++lighter;
    }
    // Two variants of each of the three species.
    EXPECT_EQ(full, 6);
    // Six variants with two lighter forms each make 12 nodes.
    EXPECT_EQ(lighter, 12);
    // The counts above need no outside tool, so a machine without the validator still runs that
    // part of the test and leaves out only this one.
    if (!testing::gltfValidatorMissing()) {
        const auto [valid, report] = runTool(folder_, "validate.mjs", "lod.glb");
        EXPECT_EQ(valid, 0) << report;
        EXPECT_EQ(report.rfind("errors 0 warnings 0 ", 0), 0u) << report;
    }
}

// Every mesh of the forest carries the wind data --wind asks for, as a
// planted tree does; the hierarchical also passes the validator.
TEST_F(ForestCommandTest, EveryVariantCarriesTheWindAskedFor) {
    const struct {
        std::vector<std::string> options;
        std::vector<const char*> attributes;
    } cases[] = {
        {{}, {"COLOR_0", "_PIVOT"}},
        {{"--wind", "hierarchical"}, {"COLOR_0", "_PIVOT", "_PARENT_PIVOT"}},
        {{"--wind", "none"}, {}},
    };
    for (const auto& c : cases) {
        // Two levels of detail put the lighter meshes in the file as well, so the loop below
        // checks their wind data along with that of the full ones.
        std::vector<std::string> options{"--lod", "2"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(forest("wind.glb", options).status, 0);
        const nlohmann::json gltf = glbJson(readFileText(folder_ / "wind.glb"));
        // With no meshes the loop below would check nothing and pass.
        ASSERT_FALSE(gltf["meshes"].empty());
        for (const auto& mesh : gltf["meshes"]) {
            const nlohmann::json& attributes = mesh["primitives"][0]["attributes"];
            int wind = 0;
            // Counts how many of the three wind attributes are present. An equal count together
            // with the names checked next means exactly the expected set: a _PARENT_PIVOT under
            // the default wind would make 3 where 2 are expected.
            for (const char* name : {"COLOR_0", "_PIVOT", "_PARENT_PIVOT"})
                wind += attributes.contains(name);
            EXPECT_EQ(wind, static_cast<int>(c.attributes.size())) << mesh["name"];
            for (const char* name : c.attributes)
                EXPECT_TRUE(attributes.contains(name)) << name << " in " << mesh["name"];
        }
        // Only the hierarchical row lists three attributes, so only that file goes to the
        // validator.
        if (c.attributes.size() == 3 && !testing::gltfValidatorMissing()) {
            const auto [valid, report] = runTool(folder_, "validate.mjs", "wind.glb");
            EXPECT_EQ(valid, 0) << report;
            EXPECT_EQ(report.rfind("errors 0 warnings 0 ", 0), 0u) << report;
        }
        // Without this a later row could read the file an earlier one wrote.
        std::filesystem::remove(folder_ / "wind.glb");
    }
}

TEST_F(ForestCommandTest, MistakesAreOneLineAndWriteNothing) {
    // Status 2 goes with mistakes visible in the arguments themselves, status 1 with those that
    // turn up when the request is carried out: an unknown sample, a file that cannot be opened, an
    // area too small. In the row with two counts of 60000 each is within the limit of 100000 and
    // only their sum, 120000, is over it. The trailing comma in `birch:3,` makes an empty second
    // species, quoted as ''.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* start;
    } cases[] = {
        {{"forest", "f.glb", "--area", "10x10"},
         2,
         "vimble: forest needs --species, as --species oak:40"},
        {{"forest", "f.glb", "--species", "birch:3"}, 2, "vimble: forest needs --area"},
        {{"forest", "f.glb", "--species", "birch", "--area", "10x10"},
         2,
         "vimble: 'birch' is not NAME:COUNT, such as oak:40"},
        {{"forest", "f.glb", "--species", "birch:3,", "--area", "10x10"},
         2,
         "vimble: '' is not NAME:COUNT"},
        {{"forest", "f.glb", "--species", "birch:0", "--area", "10x10"},
         2,
         "vimble: 'birch:0': the count must be a number of trees 1..100000"},
        {{"forest", "f.glb", "--species", "birch:2,birch:3", "--area", "10x10"},
         2,
         "vimble: 'birch' is given twice in --species"},
        {{"forest", "f.glb", "--species", "birch:60000,pine:60000", "--area", "10x10"},
         2,
         "vimble: --species asks for more than the 100000 trees"},
        {{"forest", "f.glb", "--species", "birch:3", "--area", "10"},
         2,
         "vimble: '10' is not an area WxD in metres"},
        {{"forest", "f.glb", "--species", "birch:3", "--area", "0x10"},
         2,
         "vimble: '0x10' is not an area WxD in metres"},
        {{"forest", "f.glb", "--species", "birch:3", "--area", "10x10", "--spacing", "0"},
         2,
         "vimble: '0' is not a spacing in metres 0.01..100000"},
        {{"forest", "f.glb", "--species", "birch:3", "--area", "10x10", "--variants", "65"},
         2,
         "vimble: '65' is not a number of variants 1..64"},
        {{"forest", "f.glb", "--species", "birch:3", "--area", "10x10", "--lod", "5"},
         2,
         "vimble: '5' is not a number of levels of detail: 1 to 4"},
        {{"forest", "f.glb", "--species", "birch:3", "--area", "10x10", "--instancing", "all"},
         2,
         "vimble: 'all' is not an instancing: gpu or nodes"},
        {{"forest", "f.glb", "--species", "birch:3", "--area", "10x10", "--wind", "strong"},
         2,
         "vimble: 'strong' is not a choice of wind data: none, standard or hierarchical"},
        {{"forest", "f.obj", "--species", "birch:3", "--area", "10x10"},
         2,
         "vimble: 'f.obj': a forest is a glTF binary file"},
        {{"forest", "f.glb", "--species", "larch:3", "--area", "10x10"},
         1,
         "vimble: unknown sample \"larch\" (the samples are: "},
        {{"forest", "f.glb", "--species", "missing.json:3", "--area", "10x10"},
         1,
         "vimble: Cannot open 'missing.json': "},
        {{"forest", "f.glb", "--species", "birch:30", "--area", "10x10", "--spacing", "3"},
         1,
         "vimble: the area of 10 x 10 m has room for about "},
    };
    for (const auto& c : cases) {
        const RunResult r = folder_.run(c.args);
        expectFailureLine(r, c.status, c.start);
        // The rows share one folder, so the listing must still be the single file from SetUp after
        // every run; a model or a temporary left by one row would show at once.
        EXPECT_EQ(folder_.files(), std::vector<std::string>{"hazel.dat"}) << r.err;
    }
}

}  // namespace
}  // namespace vimble
