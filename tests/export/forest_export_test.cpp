// A forest written as one glb file: every variant's meshes stored once and
// placed many times, on the GPU (EXT_mesh_gpu_instancing) or by plain
// nodes; the pictures the variants have in common stored once; one seed one
// file, whatever the threads; and nothing left in the temporary folder.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "export/forest/forest_export.h"
#include "export/forest/forest_layout.h"
#include "export/mesh/plant_workers.h"
#include "export_fixtures.h"
#include "glb_file.h"
#include "tree/error.h"
#include "tree/level_list.h"

namespace vimble::forest {
namespace {

using test::Glb;
using test::readFile;
using test::ScratchFolder;
using test::TmpDirOverride;
using Json = nlohmann::json;

// A small tree: a trunk with `children` branches, each with `twigs` twigs
// that carry leaves of `leaf_type`.
LevelList smallTree(int16_t children, int16_t twigs, int8_t leaf_type) {
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(0.3L);
    levels[0].ChildMin = levels[0].ChildMax = children;
    levels[1].ChildMin = levels[1].ChildMax = twigs;
    levels[2].LeafNumber = 4;
    levels[0].LeafType = leaf_type;
    return levels;
}

ForestSpecies species(const char* name, int64_t count, int8_t leaf_type) {
    ForestSpecies s;
    s.name = name;
    s.levels = smallTree(4, 3, leaf_type);
    InitLeafShapes(s.shapes);
    s.count = count;
    return s;
}

class ForestExportTest : public ::testing::Test {
  protected:
    ForestExportTest() : tmp_(folder_.path().string()) {
        // Two species of different leaves, the second with fewer trees
        // than variants.
        species_ = {species("elm", 23, 0), species("ash", 2, 1)};
        options_.width = 60;
        options_.depth = 40;
        options_.spacing = 3;
        options_.seed = 17;
    }

    std::string plant(const std::string& name, const ForestOptions& options,
                      unsigned workers = kMachineWorkers) {
        ExportForest(folder_ / name, species_, options, workers);
        return readFile(folder_ / name);
    }

    ScratchFolder folder_;
    TmpDirOverride tmp_;  // the variants' scratch files go into the folder
    std::vector<ForestSpecies> species_;
    ForestOptions options_;
};

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

// The accessor `a` of a file as floats, `n` a row.
std::vector<std::vector<float>> rows(const Glb& glb, int a, std::size_t n) {
    const Json& accessor = glb.json["accessors"][a];
    const Json& view = glb.json["bufferViews"][accessor["bufferView"].get<int>()];
    EXPECT_EQ(accessor["componentType"], 5126);
    const std::size_t start =
        view["byteOffset"].get<std::size_t>() + accessor.value("byteOffset", std::size_t{0});
    std::vector<std::vector<float>> out(accessor["count"].get<std::size_t>(),
                                        std::vector<float>(n));
    for (std::size_t i = 0; i < out.size(); ++i)
        std::memcpy(out[i].data(), glb.bin.data() + start + 4 * n * i, 4 * n);
    return out;
}

TEST_F(ForestExportTest, GpuInstancesShareEachVariantsMeshes) {
    const Glb glb(plant("gpu.glb", options_));
    const Json& json = glb.json;
    EXPECT_EQ(json["extensionsRequired"], Json::parse(R"(["EXT_mesh_gpu_instancing"])"));
    // Three variants of elm and two of ash (it has two trees), each a wood
    // and a leaf mesh: meshes for the variants, not for the trees.
    ASSERT_EQ(json["meshes"].size(), 10u);
    // The bark and its normal map are the same for every variant, the leaf
    // picture one per leaf type; materials alike.
    EXPECT_EQ(json["images"].size(), 4u);
    EXPECT_EQ(json["materials"].size(), 3u);
    const Json& root = json["nodes"][json["scenes"][0]["nodes"][0].get<int>()];
    EXPECT_EQ(root["name"], "Forest");
    std::vector<std::string> variant_names;
    std::map<std::string, int64_t> trees;
    std::vector<std::array<float, 2>> feet;
    std::set<int> meshes_used;
    for (const Json& v : root["children"]) {
        const Json& variant = json["nodes"][v.get<int>()];
        variant_names.push_back(variant["name"]);
        // The variant's own nodes ("Tree" over "Wood" and "Leaf"), the
        // meshes' both instanced by the same three accessors.
        ASSERT_EQ(variant["children"].size(), 1u);
        const Json& tree = json["nodes"][variant["children"][0].get<int>()];
        EXPECT_EQ(tree["name"], "Tree");
        std::set<std::string> attributes;
        for (const Json& c : tree["children"]) {
            const Json& node = json["nodes"][c.get<int>()];
            meshes_used.insert(node["mesh"].get<int>());
            EXPECT_FALSE(node.contains("translation"));
            attributes.insert(node["extensions"]["EXT_mesh_gpu_instancing"]["attributes"].dump());
        }
        ASSERT_EQ(attributes.size(), 1u) << variant["name"];
        const Json instancing = Json::parse(*attributes.begin());
        const auto t = rows(glb, instancing["TRANSLATION"], 3);
        const auto r = rows(glb, instancing["ROTATION"], 4);
        const auto s = rows(glb, instancing["SCALE"], 3);
        EXPECT_EQ(json["accessors"][instancing["TRANSLATION"].get<int>()]["type"], "VEC3");
        EXPECT_EQ(json["accessors"][instancing["ROTATION"].get<int>()]["type"], "VEC4");
        EXPECT_EQ(json["accessors"][instancing["SCALE"].get<int>()]["type"], "VEC3");
        ASSERT_EQ(r.size(), t.size());
        ASSERT_EQ(s.size(), t.size());
        for (std::size_t i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i][1], 0.0f);  // standing on the ground
            EXPECT_LE(std::fabs(t[i][0]), 30.0f);
            EXPECT_LE(std::fabs(t[i][2]), 20.0f);
            feet.push_back({t[i][0], t[i][2]});
            // A turn about the up axis alone, of unit length.
            EXPECT_EQ(r[i][0], 0.0f);
            EXPECT_EQ(r[i][2], 0.0f);
            EXPECT_NEAR(std::hypot(r[i][1], r[i][3]), 1.0, 1e-6);
            EXPECT_EQ(s[i][0], s[i][1]);
            EXPECT_EQ(s[i][0], s[i][2]);
            EXPECT_GE(s[i][0], kMinTreeScale - 1e-6);
            EXPECT_LE(s[i][0], kMaxTreeScale + 1e-6);
        }
        trees[variant["name"]] = static_cast<int64_t>(t.size());
    }
    EXPECT_EQ(variant_names,
              (std::vector<std::string>{"elm_v1", "elm_v2", "elm_v3", "ash_v1", "ash_v2"}));
    EXPECT_EQ(trees,
              (std::map<std::string, int64_t>{
                  {"elm_v1", 8}, {"elm_v2", 8}, {"elm_v3", 7}, {"ash_v1", 1}, {"ash_v2", 1}}));
    EXPECT_EQ(meshes_used.size(), 10u);
    for (std::size_t i = 0; i < feet.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GE(std::hypot(feet[i][0] - feet[j][0], feet[i][1] - feet[j][1]), 3.0)
                << i << " and " << j;
}

TEST_F(ForestExportTest, PlainNodesPlaceTheSameTreesOverSharedMeshes) {
    const Glb gpu(plant("gpu.glb", options_));
    ForestOptions nodes_options = options_;
    nodes_options.instancing = ForestInstancing::kNodes;
    const Glb nodes(plant("nodes.glb", nodes_options));
    const Json& json = nodes.json;
    EXPECT_FALSE(json.contains("extensionsUsed"));
    EXPECT_EQ(json["meshes"], gpu.json["meshes"]);
    EXPECT_EQ(json["bufferViews"].size() + 3, gpu.json["bufferViews"].size());
    const Json& root = json["nodes"][0];
    ASSERT_EQ(root["children"].size(), 25u);
    // Where the GPU's instances stand, translations and turns alike.
    std::multiset<std::vector<float>> gpu_trees;
    for (const Json& node : gpu.json["nodes"])
        if (node["name"] == "Wood") {
            const Json& a = node["extensions"]["EXT_mesh_gpu_instancing"]["attributes"];
            const auto t = rows(gpu, a["TRANSLATION"], 3);
            const auto r = rows(gpu, a["ROTATION"], 4);
            const auto s = rows(gpu, a["SCALE"], 3);
            for (std::size_t i = 0; i < t.size(); ++i)
                gpu_trees.insert({t[i][0], t[i][2], r[i][1], r[i][3], s[i][0]});
        }
    std::multiset<std::vector<float>> node_trees;
    std::set<int> meshes;
    std::vector<std::string> names;
    for (const Json& c : root["children"]) {
        const Json& tree = json["nodes"][c.get<int>()];
        names.push_back(tree["name"]);
        const auto f = [&](const char* key, int i) { return tree[key][i].get<float>(); };
        node_trees.insert({f("translation", 0), f("translation", 2), f("rotation", 1),
                           f("rotation", 3), f("scale", 0)});
        // Its own copy of its variant's nodes, the meshes shared.
        const Json& own = json["nodes"][tree["children"][0].get<int>()];
        EXPECT_EQ(own["name"], "Tree");
        for (const Json& m : own["children"])
            meshes.insert(json["nodes"][m.get<int>()]["mesh"].get<int>());
    }
    EXPECT_EQ(node_trees, gpu_trees);
    EXPECT_EQ(meshes.size(), 10u);
    EXPECT_EQ(names.front(), "elm_1");
    EXPECT_EQ(names[22], "elm_23");
    EXPECT_EQ(names.back(), "ash_2");
}

TEST_F(ForestExportTest, OneSeedOneFileWhateverTheThreads) {
    for (const ForestInstancing instancing : {ForestInstancing::kGpu, ForestInstancing::kNodes}) {
        ForestOptions options = options_;
        options.instancing = instancing;
        const std::string many = plant("many.glb", options);
        EXPECT_EQ(plant("one.glb", options, kCallerThreadOnly), many);
        options.seed = 18;
        EXPECT_NE(plant("other.glb", options), many);
    }
    // The variants' files have gone from the temporary folder.
    EXPECT_EQ(folder_.files(), (std::vector<std::string>{"many.glb", "one.glb", "other.glb"}));
}

TEST_F(ForestExportTest, TheDefaultSpacingKeepsTrunksFromUnderCrowns) {
    ForestOptions options = options_;
    options.spacing.reset();
    options.width = options.depth = 200;
    const ForestMade made = ExportForest(folder_ / "crowns.glb", species_, options);
    const Glb glb(readFile(folder_ / "crowns.glb"));
    double reach = 0;
    for (const Json& a : glb.json["accessors"])
        if (a.contains("min"))
            for (const char* bound : {"min", "max"})
                for (const int axis : {0, 2})
                    reach = std::max(reach, std::fabs(a[bound][axis].get<double>()));
    EXPECT_GT(reach, 0);
    EXPECT_DOUBLE_EQ(made.spacing, std::max(kMinCrownSpacing, reach * kMaxTreeScale));
    EXPECT_EQ(made.trees, 25);
    EXPECT_EQ(made.variants, 5);
}

TEST_F(ForestExportTest, FailuresWriteNothingAndNameTheSpecies) {
    ForestOptions crowded = options_;
    crowded.width = crowded.depth = 5;
    EXPECT_EQ(errorOf([&] {
                  ExportForest(folder_ / "f.glb", species_, crowded);
              }).rfind("the area of 5 x 5 m has room for about ", 0),
              0u);
    std::vector<ForestSpecies> broken = species_;
    broken[1].levels[1].DiameterCuts = 0;
    EXPECT_EQ(errorOf([&] {
                  ExportForest(folder_ / "f.glb", broken, options_);
              }).rfind("ash: level 2: DiameterCuts 0", 0),
              0u);
    EXPECT_TRUE(folder_.files().empty());
}

}  // namespace
}  // namespace vimble::forest
