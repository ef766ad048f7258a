// Planted glb files as a game or a web viewer loads them: three.js's
// GLTFLoader (installed into tests/tools by `make deps`) must find the
// scene and its root by their own names, the same triangles the file's
// meshes hold, the pictures on both materials and the leaves cut by alpha.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/model_readers.h"
#include "app/run_vimble.h"
#include "app/three_loader.h"
#include "tree/level_list.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

using testing::loadWithThree;
using testing::readFileText;
using testing::TempFolder;

// The triangles of a glb file's meshes, from its JSON chunk.
std::vector<int64_t> fileTriangles(const std::string& bytes) {
    uint32_t json_size = 0;
    std::memcpy(&json_size, bytes.data() + 12, 4);
    const auto json = nlohmann::json::parse(bytes.substr(20, json_size));
    std::vector<int64_t> triangles;
    for (const auto& mesh : json["meshes"]) {
        const int indices = mesh["primitives"][0]["indices"];
        triangles.push_back(json["accessors"][indices]["count"].get<int64_t>() / 3);
    }
    return triangles;
}

TEST(ThreeJs, LoadsPlantedTreesWithTheirPicturesAndTriangles) {
    VIMBLE_NEED_READER(testing::threeJsMissing());
    TempFolder folder;
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(GeneratorSettings{}.Deviation);
    levels[0].ChildMin = levels[0].ChildMax = 4;
    levels[1].ChildMin = levels[1].ChildMax = 3;
    levels[2].LeafNumber = 6;
    SaveProperties((folder / "tree.dat").string(), levels);
    for (const char* leaves : {"outline", "card"}) {
        const std::string model = std::string(leaves) + ".glb";
        ASSERT_EQ(
            folder.run({"plant", "tree.dat", model, "--seed", "3", "--leaves", leaves}).status, 0);
        const nlohmann::json got = loadWithThree(folder, model);
        ASSERT_FALSE(got.is_discarded()) << leaves;
        EXPECT_EQ(got["scene"], "Scene") << leaves;
        EXPECT_EQ(got["root"], nlohmann::json::parse(R"(["Tree"])")) << leaves;
        const std::vector<int64_t> triangles = fileTriangles(readFileText(folder / model));
        ASSERT_EQ(got["meshes"].size(), 2u) << leaves;
        ASSERT_EQ(triangles.size(), 2u) << leaves;
        const auto& wood = got["meshes"][0];
        const auto& leaf = got["meshes"][1];
        EXPECT_EQ(wood["name"], "Wood");
        EXPECT_EQ(wood["triangles"], triangles[0]) << leaves;
        EXPECT_TRUE(wood["uv"] && wood["map"] && wood["normalMap"]) << wood;
        EXPECT_EQ(leaf["name"], "Leaf");
        EXPECT_EQ(leaf["triangles"], triangles[1]) << leaves;
        EXPECT_TRUE(leaf["uv"] && leaf["map"]) << leaf;
        EXPECT_EQ(leaf["alphaTest"], 0.5) << leaves;
        EXPECT_EQ(leaf["side"], 2) << leaves;  // THREE.DoubleSide
    }
}

}  // namespace
}  // namespace vimble
