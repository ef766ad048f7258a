// `vimble plant ... --compress`: every sample planted compressed is clean to
// the Khronos glTF-Validator, and three.js's GLTFLoader with its meshopt
// decoder finds in it the meshes of the plain file: the same names,
// triangles and pictures, the same box within a step of the positions'
// grid. The same seed gives the same bytes, and the option is refused for
// the formats it does not apply to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "app/cli/sample_library.h"
#include "app/model_readers.h"
#include "app/run_vimble.h"
#include "tree/level_list.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

using testing::readFileText;
using testing::RunResult;
using testing::TempFolder;
using testing::toolsFolder;

// The redirection is added to the end of the command, so pass a single command: of two joined by a
// semicolon, only the second would be captured.
std::pair<int, std::string> capture(const TempFolder& folder, const std::string& command) {
    // Kept out of the work folder, whose files the sample test compares with an exact list; a
    // report left there by one sample would fail the next.
    const std::string out = (folder.work().parent_path() / "tool.txt").string();
    const int status = std::system((command + " > '" + out + "' 2>&1").c_str());
    // Gives the script's own exit code, or -1 when the shell did not exit normally.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFileText(out)};
}

// Asks the script for each mesh's box as well, which expectSameMeshes() needs.
nlohmann::json loadWithThree(const TempFolder& folder, const std::string& model) {
    const auto [status, report] = capture(folder, "node '" + toolsFolder() + "/three_load.mjs' '" +
                                                      (folder / model).string() + "' --bounds");
    // EXPECT, because ASSERT cannot be used in a function that returns a value. Output that is not
    // JSON comes back as a discarded value, which expectSameMeshes() refuses.
    EXPECT_EQ(status, 0) << model << ":\n" << report;
    return nlohmann::json::parse(report, nullptr, false);
}

// Whether the meshes three.js found in the compressed file are those of the
// plain one; the boxes may differ by a step of a grid of 65,535 across the
// tree.
void expectSameMeshes(const nlohmann::json& plain, const nlohmann::json& compressed,
                      const std::string& what) {
    // A discarded value has no members, so nothing below could be looked up in it.
    ASSERT_FALSE(plain.is_discarded() || compressed.is_discarded()) << what;
    EXPECT_EQ(compressed["scene"], plain["scene"]) << what;
    EXPECT_EQ(compressed["root"], plain["root"]) << what;
    ASSERT_EQ(compressed["meshes"].size(), plain["meshes"].size()) << what;
    // The longest side of any one plain mesh sets the tolerance for them all. With 13.107 it is
    // 13.107 / 65535 = 0.0002.
    double extent = 0;
    for (const auto& m : plain["meshes"])
        for (int c = 0; c < 3; ++c)
            extent =
                std::max(extent, m["bounds"][1][c].get<double>() - m["bounds"][0][c].get<double>());
    // Meshes are paired by position, so compressing has to keep their order too.
    for (std::size_t i = 0; i < plain["meshes"].size(); ++i) {
        const auto& a = plain["meshes"][i];
        const auto& b = compressed["meshes"][i];
        for (const char* key : {"name", "triangles", "uv", "map", "normalMap", "alphaTest", "side"})
            EXPECT_EQ(b[key], a[key]) << what << " mesh " << i << " " << key;
        // End 0 is the box's low corner and end 1 its high one.
        for (int end = 0; end < 2; ++end)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(b["bounds"][end][c].get<double>(), a["bounds"][end][c].get<double>(),
                            extent / 65535)
                    << what << " mesh " << i;
    }
}

TEST(PlantCompressed, EverySampleIsCleanAndLoadsAsThePlainFile) {
    VIMBLE_NEED_READER(testing::gltfValidatorMissing());
    VIMBLE_NEED_READER(testing::threeJsMissing());
    const cli::SampleLibrary samples =
        cli::SampleLibrary::forProgram(std::filesystem::path(VIMBLE_EXE));
    // Without names the loop below would pass having checked nothing.
    ASSERT_FALSE(samples.names().empty());
    TempFolder folder;
    for (const std::string& name : samples.names()) {
        SCOPED_TRACE(name);
        const std::string tree = samples.pathOf(name).string();
        // Both runs share the seed, so --compress is the only difference between the two files.
        ASSERT_EQ(folder.run({"plant", tree, "plain.glb", "--seed", "3"}).status, 0);
        const RunResult r = folder.run({"plant", tree, "small.glb", "--seed", "3", "--compress"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Success has to be silent: a warning on the error output fails the test even when the
        // exit status is 0.
        EXPECT_EQ(r.err, "");
        // Nothing but the two models is left in the folder.
        EXPECT_EQ(folder.files(), (std::vector<std::string>{"plain.glb", "small.glb"}));
        // A file that is valid but no smaller would mean that the option did nothing useful.
        EXPECT_LT(std::filesystem::file_size(folder / "small.glb"),
                  std::filesystem::file_size(folder / "plain.glb"));
        const auto [status, report] =
            capture(folder, "node '" + toolsFolder() + "/validate.mjs' '" +
                                (folder / "small.glb").string() + "'");
        EXPECT_EQ(status, 0) << report;
        // The report has to begin with these words, as rfind() from position 0 looks nowhere else.
        EXPECT_EQ(report.rfind("errors 0 warnings 0 ", 0), 0u) << report;
        expectSameMeshes(loadWithThree(folder, "plain.glb"), loadWithThree(folder, "small.glb"),
                         name);
    }
}

TEST(PlantCompressed, LeafCardsAndTheSameBytesForTheSameSeed) {
    VIMBLE_NEED_READER(testing::threeJsMissing());
    TempFolder folder;
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(GeneratorSettings{}.Deviation);
    // Fixed numbers of children and a few leaves keep the tree small, while still giving the leaf
    // cards something to show.
    levels[0].ChildMin = levels[0].ChildMax = 4;
    levels[1].ChildMin = levels[1].ChildMax = 3;
    levels[2].LeafNumber = 6;
    SaveProperties((folder / "tree.dat").string(), levels);
    // The same tree three times: once plain to compare with, and twice compressed with identical
    // arguments to show that the bytes repeat.
    for (const char* model : {"plain.glb", "a.glb", "b.glb"}) {
        std::vector<std::string> args{"plant", "tree.dat", model, "--seed",
                                      "9",     "--leaves", "card"};
        // Made a std::string so that the text is compared and not the pointers.
        if (std::string(model) != "plain.glb")
            args.push_back("--compress");
        ASSERT_EQ(folder.run(args).status, 0) << model;
    }
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, which would print both binary files on a
    // failure.
    EXPECT_TRUE(readFileText(folder / "a.glb") == readFileText(folder / "b.glb"));
    // One of the compressed files is enough here, as the check above holds the other to the same
    // bytes.
    expectSameMeshes(loadWithThree(folder, "plain.glb"), loadWithThree(folder, "a.glb"), "cards");
}

// Every level of detail, those that MSFT_lod names outside the scene too.
TEST(PlantCompressed, LevelsOfDetailCompressToo) {
    VIMBLE_NEED_READER(testing::gltfValidatorMissing());
    VIMBLE_NEED_READER(testing::threeJsMissing());
    const cli::SampleLibrary samples =
        cli::SampleLibrary::forProgram(std::filesystem::path(VIMBLE_EXE));
    TempFolder folder;
    const std::string tree = samples.pathOf("oak").string();
    // Neither run names a seed, so the comparison relies on both taking the same one by default.
    ASSERT_EQ(folder.run({"plant", tree, "plain.glb", "--lod", "4"}).status, 0);
    const RunResult r = folder.run({"plant", tree, "small.glb", "--lod", "4", "--compress"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto [status, report] = capture(folder, "node '" + toolsFolder() + "/validate.mjs' '" +
                                                      (folder / "small.glb").string() + "'");
    EXPECT_EQ(status, 0) << report;
    const nlohmann::json plain = loadWithThree(folder, "plain.glb");
    const nlohmann::json small = loadWithThree(folder, "small.glb");
    // Covers the meshes in the scene, which are the full model's; the lighter levels are compared
    // below.
    expectSameMeshes(plain, small, "LOD0");
    // Four levels less the full one, which is in the scene, leave three in this list.
    ASSERT_EQ(plain["levels"].size(), 3u);
    ASSERT_EQ(small["levels"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(small["levels"][i]["name"], plain["levels"][i]["name"]);
        ASSERT_EQ(small["levels"][i]["meshes"].size(), plain["levels"][i]["meshes"].size());
        // The lighter levels are held to their names, mesh counts and triangles; their boxes and
        // pictures are not compared here.
        for (std::size_t m = 0; m < plain["levels"][i]["meshes"].size(); ++m)
            EXPECT_EQ(small["levels"][i]["meshes"][m]["triangles"],
                      plain["levels"][i]["meshes"][m]["triangles"])
                << plain["levels"][i]["name"];
    }
}

TEST(PlantCompressed, IsForGlbModelsOnly) {
    TempFolder folder;
    LevelList levels;
    // One level with default settings will do, since no model is meant to come of it.
    levels.AddLevel(GeneratorSettings{}.Deviation);
    SaveProperties((folder / "tree.dat").string(), levels);
    // Taken once tree.dat is saved, so any file that a refused run leaves behind shows as a
    // difference.
    const auto before = folder.files();
    for (const char* model : {"t.obj", "t.cob", "t.dxf"}) {
        const RunResult r = folder.run({"plant", "tree.dat", model, "--compress"});
        EXPECT_EQ(r.status, 2) << model;
        // Looks for the phrase anywhere in the output, so the words around it may change without
        // failing the test.
        EXPECT_NE(r.err.find("--compress is for .glb models only"), std::string::npos) << r.err;
        EXPECT_EQ(folder.files(), before) << model;
    }
}

}  // namespace
}  // namespace vimble
