// `vimble plant --lod N` as users run it: the option's checks, the files
// real readers take (the glTF-Validator finds nothing to warn of, three.js
// loads every level), and every sample's levels keeping to their shares of
// triangles and to the full model's outline.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/model_readers.h"
#include "app/run_vimble.h"
#include "export/glb_levels.h"
#include "export/lod/lod_levels.h"
#include "tree/level_list.h"
#include "tree/profile.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;
using testing::readFileText;
using testing::RunResult;
using testing::TempFolder;
using testing::toolsFolder;

// Climbs two folders from VIMBLE_TEST_DATA: a value of /src/tests/data gives /src/data/samples,
// the samples the program ships rather than the tests' own data.
const fs::path kSamples =
    fs::path(VIMBLE_TEST_DATA).parent_path().parent_path() / "data" / "samples";

// GoogleTest builds a new fixture for each test, so each starts with a folder holding nothing but
// the tree that SetUp() saves.
class PlantLevelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A small tree of three levels: the first two branch and the last bears the leaves, so a
        // model has both wood and leaf meshes to check.
        LevelList levels;
        for (int i = 0; i < 3; ++i) {
            levels.AddLevel(GeneratorSettings{}.Deviation);
            if (i > 0)
                ConstProfile(levels[i].StartAngleProfile, 140);
        }
        // Equal minimum and maximum leave the seed no range to draw the number of children from.
        levels[0].ChildMin = levels[0].ChildMax = 5;
        levels[1].ChildMin = levels[1].ChildMax = 4;
        levels[2].LeafNumber = 8;
        SaveProperties((folder_ / "tree.dat").string(), levels);
    }

    // The fixed seed makes each call plant the same tree, so runs differ only in the format and
    // the options under test. A second call with the same model name replaces the first one's
    // file.
    RunResult plant(const std::string& model, const std::vector<std::string>& options) {
        std::vector<std::string> args{"plant", "tree.dat", model, "--seed", "3"};
        args.insert(args.end(), options.begin(), options.end());
        return folder_.run(args);
    }

    // A tool's report on a file of the work folder, and its exit status.
    std::pair<int, std::string> tool(const std::string& script, const std::string& model) {
        // The report goes beside the work folder, not into it, so that it never shows up in
        // folder_.files().
        const std::string out = (folder_.work().parent_path() / "tool.txt").string();
        // The quotes keep a path with spaces in one piece. Error output joins the report, so a
        // script that dies explains itself in the failure message.
        const std::string command = "node '" + toolsFolder() + "/" + script + "' '" +
                                    (folder_ / model).string() + "' > '" + out + "' 2>&1";
        const int status = std::system(command.c_str());
        // std::system() returns a wait status, not the exit code: on Linux, a script's exit 1
        // arrives as 256 and is decoded here to 1. A shell that did not exit normally gives -1,
        // which no exit code can equal.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFileText(out)};
    }

    TempFolder folder_;
};

TEST_F(PlantLevelsTest, BadCountsAndFormatsWithoutLevelsAreUsageErrorsThatWriteNothing) {
    // Taken after SetUp(), so it lists tree.dat. The comparisons with it have to come before the
    // runs with one level at the end, which succeed and write their models.
    const auto before = folder_.files();
    const struct {
        const char* model;
        const char* count;
        // A std::string, not a const char*, so that the expected message can be joined with +
        // below.
        std::string error;
    } cases[] = {
        {"t.glb", "0", "'0' is not a number of levels of detail: 1 to 4"},
        {"t.glb", "5", "'5' is not a number of levels of detail: 1 to 4"},
        {"t.glb", "-1", "'-1' is not a number of levels of detail: 1 to 4"},
        {"t.obj", "two", "'two' is not a number of levels of detail: 1 to 4"},
        {"t.cob", "2", "--lod: a .cob model holds one mesh; levels of detail need .glb or .obj"},
        {"t.dxf", "4", "--lod: a .dxf model holds one mesh; levels of detail need .glb or .obj"},
    };
    // Each case has one thing wrong: bad counts go with formats that take levels, and formats
    // without levels go with good counts. So the message shows which check refused it.
    for (const auto& c : cases) {
        const RunResult r = plant(c.model, {"--lod", c.count});
        EXPECT_EQ(r.status, 2) << c.model << " " << c.count << ": " << r.err;
        // The whole error output is compared, so an extra line or a changed word fails too.
        EXPECT_EQ(r.err, "vimble: " + c.error + " (see vimble plant --help)\n");
        EXPECT_EQ(folder_.files(), before) << c.model << " " << c.count;
    }
    // An impostor is a level of its own, so the option is refused even without --lod.
    const RunResult r = plant("t.cob", {"--impostor"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "vimble: --impostor: a .cob model holds one mesh; levels of detail need .glb or "
              ".obj (see vimble plant --help)\n");
    EXPECT_EQ(folder_.files(), before);
    // One level is every format's.
    for (const char* model : {"one.cob", "one.dxf"})
        EXPECT_EQ(plant(model, {"--lod", "1"}).status, 0) << model;
}

TEST_F(PlantLevelsTest, GltfValidatorFindsNoErrorAndNoWarningForAnyNumberOfLevels) {
    VIMBLE_NEED_READER(testing::gltfValidatorMissing());
    for (const char* leaves : {"outline", "card"})
        for (int count = 1; count <= kMaxLevelsOfDetail; ++count)
            for (const bool impostor : {false, true}) {
                std::vector<std::string> options{"--lod", std::to_string(count), "--leaves",
                                                 leaves};
                if (impostor)
                    options.push_back("--impostor");
                // Each round writes the same t.glb. Stopping here keeps the validator from passing
                // the file of the round before when planting fails.
                ASSERT_EQ(plant("t.glb", options).status, 0);
                const auto [status, report] = tool("validate.mjs", "t.glb");
                EXPECT_EQ(status, 0) << leaves << ", " << count << " levels"
                                     << (impostor ? " and an impostor" : "") << ":\n"
                                     << report;
                // rfind() from position 0 can match only at the very start, so this asks whether
                // the report begins with these words.
                EXPECT_EQ(report.rfind("errors 0 warnings 0 ", 0), 0u) << report;
            }
}

TEST_F(PlantLevelsTest, ThreeJsLoadsEveryLevelWithItsTrianglesAndPictures) {
    VIMBLE_NEED_READER(testing::threeJsMissing());
    // Four levels and the impostor make the five that the file is expected to hold.
    ASSERT_EQ(plant("t.glb", {"--lod", "4", "--leaves", "card", "--impostor"}).status, 0);
    const auto [status, report] = tool("three_load.mjs", "t.glb");
    ASSERT_EQ(status, 0) << report;
    // The last argument makes bad JSON a discarded value instead of an exception, so the next
    // check can print what the script really wrote.
    const nlohmann::json got = nlohmann::json::parse(report, nullptr, false);
    ASSERT_FALSE(got.is_discarded()) << report;
    // The tests' own reader opens the same file, and its triangle counts are what three.js has to
    // agree with.
    const test::Glb glb(readFileText(folder_ / "t.glb"));
    const std::vector<test::GlbLevel> levels = test::glbLevels(glb);
    ASSERT_EQ(levels.size(), 5u);
    // The scene shows the full model, as a reader without MSFT_lod draws it.
    ASSERT_EQ(got["meshes"].size(), 2u);
    EXPECT_EQ(got["meshes"][0]["triangles"], test::meshTriangles(glb, levels[0].wood));
    EXPECT_EQ(got["meshes"][1]["triangles"], test::meshTriangles(glb, levels[0].leaf));
    // The full model is in the scene and not in this list, so entry k - 1 is level k: entries 0 to
    // 2 are the lighter meshes and entry 3 is the impostor.
    ASSERT_EQ(got["levels"].size(), 4u);
    for (std::size_t k = 1; k < 4; ++k) {
        const nlohmann::json& level = got["levels"][k - 1];
        EXPECT_EQ(level["name"], levelNodeName(static_cast<int>(k)));
        ASSERT_EQ(level["meshes"].size(), 2u) << k;
        const nlohmann::json& wood = level["meshes"][0];
        const nlohmann::json& leaf = level["meshes"][1];
        EXPECT_EQ(wood["triangles"], test::meshTriangles(glb, levels[k].wood)) << k;
        EXPECT_EQ(leaf["triangles"], test::meshTriangles(glb, levels[k].leaf)) << k;
        // Equal counts alone would also pass if both readers found an empty mesh.
        EXPECT_GT(wood["triangles"].get<int64_t>(), 0) << k;
        EXPECT_GT(leaf["triangles"].get<int64_t>(), 0) << k;
        EXPECT_TRUE(wood["map"] && leaf["map"]) << level;
        EXPECT_EQ(leaf["alphaTest"], 0.5) << k;
    }
    // The impostor: its quads with their atlas, cut by its alpha.
    const nlohmann::json& impostor = got["levels"][3];
    EXPECT_EQ(impostor["name"], levelNodeName(4));
    ASSERT_EQ(impostor["meshes"].size(), 1u);
    // The impostor has a single mesh, which the tests' reader files under wood.
    EXPECT_EQ(impostor["meshes"][0]["triangles"], test::meshTriangles(glb, levels[4].wood));
    EXPECT_TRUE(impostor["meshes"][0]["map"]);
    EXPECT_EQ(impostor["meshes"][0]["alphaTest"], 0.5);
}

// Every sample planted with its own seed: each lighter level keeps to its
// share of the full model's triangles, and drawn from four sides at the
// size it is shown at covers about what the full model covers, in about
// the full model's box.
TEST_F(PlantLevelsTest, EverySamplesLevelsKeepToTheirSharesAndTheFullModelsOutline) {
    int planted = 0;
    for (const auto& entry : fs::directory_iterator(kSamples)) {
        if (entry.path().extension() != ".json")
            continue;
        const std::string name = entry.path().stem().string();
        const RunResult r =
            folder_.run({"plant", entry.path().string(), name + ".glb", "--lod", "4"});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        ++planted;
        const test::Glb glb(readFileText(folder_ / (name + ".glb")));
        const std::vector<test::GlbLevel> levels = test::glbLevels(glb);
        ASSERT_EQ(levels.size(), 4u) << name;
        const Picture leaf = test::leafPicture(glb);
        const auto full = static_cast<double>(test::levelTriangles(glb, levels[0]));
        const std::array<float, 6> box = test::levelBox(glb, levels[0]);
        // The longest side of the full model's box, the measure for the tolerances and the views
        // below: a box of 2 by 6 by 3 gives 6.
        const float size = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
        const test::Point3 centre{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2,
                                  (box[2] + box[5]) / 2};
        // Level 0 is the full model, the reference for the others.
        for (std::size_t k = 1; k < levels.size(); ++k) {
            const test::OutlineBounds& bounds = test::kOutlineBounds[k];
            EXPECT_LE(static_cast<double>(test::levelTriangles(glb, levels[k])),
                      kLevelTriangleShare[k] * full)
                << name << ", level " << k;
            const std::array<float, 6> level_box = test::levelBox(glb, levels[k]);
            // The tolerance grows with the tree, so one bound serves small and large samples: a
            // bound of 0.02 would let a side of a tree 10 long move by 0.2.
            for (std::size_t i = 0; i < 6; ++i)
                EXPECT_LE(std::fabs(level_box[i] - box[i]), bounds.box * size)
                    << name << ", level " << k << ", side " << i;
            // Along two level axes, aslant and straight down the y axis. Only the first entry
            // names its type; the compiler takes the type of the list from it, and bare braces
            // throughout would not compile.
            for (const test::Point3 direction :
                 {test::Point3{0, 0, -1}, {1, 0, 0}, {0.7f, -0.3f, 0.6f}, {0, -1, 0}}) {
                // Both outlines are drawn with this one view, centred on the full model, so a
                // level that has shifted shows as a mismatch instead of being centred again.
                const test::View view{direction, centre, 1.05f * size,
                                      static_cast<int>(kLevelLargestPixels[k]), 2};
                const test::OutlineMatch match =
                    test::compareOutlines(test::levelOutline(glb, levels[k], view, leaf),
                                          test::levelOutline(glb, levels[0], view, leaf));
                // Coverage is bounded from both sides, as a level can grow too thin or too dense.
                // It says nothing of place: an outline of the right area in the wrong spot is left
                // for the mismatch to catch.
                EXPECT_GE(match.coverage, bounds.least) << name << ", level " << k;
                EXPECT_LE(match.coverage, bounds.most) << name << ", level " << k;
                EXPECT_LE(match.mismatch, bounds.differing) << name << ", level " << k;
            }
        }
        fs::remove(folder_ / (name + ".glb"));
    }
    // The loop checks nothing if it finds no samples, so an emptied or renamed folder would
    // otherwise pass.
    EXPECT_GE(planted, 10);
}

}  // namespace
}  // namespace vimble
