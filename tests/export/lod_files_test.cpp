// How the model files hold levels of detail: glb as nodes Tree_LOD0 ...
// that MSFT_lod names from the full model's, the lighter ones in no scene
// and sharing its materials, an impostor the last; OBJ as objects of the
// same names, each with rows of its own; COB and DXF refuse them. A file of one level is the
// file of before, and the full model in a file of levels is that file's.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_fixtures.h"
#include "export/export_model.h"
#include "export/formats/obj_writer.h"
#include "export/glb_levels.h"
#include "export/lod/lod_levels.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/profile.h"

namespace vimble {
namespace {

using test::Glb;
using test::GlbLevel;
using test::readFile;
using test::ScratchFolder;

test::PlantableTree leafyTree() {
    LevelList levels;
    for (int i = 0; i < 3; ++i) {
        levels.AddLevel(GeneratorSettings{}.Deviation);
        if (i > 0)
            ConstProfile(levels[i].StartAngleProfile, 140);
    }
    levels[0].ChildMin = levels[0].ChildMax = 6;
    levels[1].ChildMin = levels[1].ChildMax = 4;
    levels[2].LeafNumber = 10;
    levels[0].LeafType = 5;
    return test::grownFrom(levels, 11);
}

class LodFilesTest : public ::testing::Test {
  protected:
    std::string plant(const std::string& name, int levels_of_detail,
                      LeafForm leaves = LeafForm::kOutline, bool impostor = false) {
        PlantOptions options;
        options.levels_of_detail = levels_of_detail;
        options.leaves = leaves;
        options.impostor = impostor;
        Random rnd(5);
        ExportModel(*ModelFormatOf(name), folder_ / name, tree_.segments, tree_.levels,
                    tree_.shapes, rnd, options);
        return readFile(folder_ / name);
    }

    const test::PlantableTree tree_ = leafyTree();
    ScratchFolder folder_;
};

TEST_F(LodFilesTest, AFileOfOneLevelIsTheFileOfBefore) {
    for (const char* name : {"tree.glb", "tree.obj"}) {
        Random rnd(5);
        ExportModel(*ModelFormatOf(name), folder_ / name, tree_.segments, tree_.levels,
                    tree_.shapes, rnd);
        const std::string before = readFile(folder_ / name);
        EXPECT_TRUE(plant(name, 1) == before) << name;
    }
}

// The full model's meshes in a file of levels are byte for byte those of
// the file of one level, only further on in the binary chunk.
TEST_F(LodFilesTest, TheFullModelInAFileOfLevelsIsTheFullModel) {
    const Glb one(plant("one.glb", 1));
    const Glb four(plant("four.glb", 4));
    auto bytesOf = [](const Glb& glb, int mesh, const char* attribute) {
        const nlohmann::json& view =
            glb.json["bufferViews"][glb.accessor(mesh, attribute)["bufferView"].get<int>()];
        return glb.bin.substr(view["byteOffset"].get<std::size_t>(),
                              view["byteLength"].get<std::size_t>());
    };
    for (int mesh : {0, 1})
        for (const char* attribute : {"POSITION", static_cast<const char*>(nullptr)}) {
            EXPECT_EQ(bytesOf(four, mesh, attribute), bytesOf(one, mesh, attribute)) << mesh;
            EXPECT_EQ(four.accessor(mesh, attribute), one.accessor(mesh, attribute)) << mesh;
        }
}

TEST_F(LodFilesTest, GlbLevelsAreNodesThatMsftLodNamesFromTheFullModel) {
    for (int count = 2; count <= kMaxLevelsOfDetail; ++count) {
        const Glb glb(plant("tree.glb", count, LeafForm::kCard));
        const nlohmann::json& j = glb.json;
        EXPECT_EQ(j["extensionsUsed"], nlohmann::json::array({"MSFT_lod"})) << count;
        EXPECT_FALSE(j.contains("extensionsRequired")) << count;
        // The scene holds the root, the root the full model alone.
        EXPECT_EQ(j["scenes"][0]["nodes"], nlohmann::json::array({0}));
        const nlohmann::json& root = j["nodes"][0];
        EXPECT_EQ(root["name"], "Tree");
        ASSERT_EQ(root["children"].size(), 1u);
        const nlohmann::json& full = j["nodes"][root["children"][0].get<int>()];
        EXPECT_EQ(full["name"], "Tree_LOD0");
        const nlohmann::json& ids = full["extensions"]["MSFT_lod"]["ids"];
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(count - 1));
        // One coverage a level, falling, the last the smallest shown.
        const nlohmann::json& coverage = full["extras"]["MSFT_screencoverage"];
        ASSERT_EQ(coverage.size(), static_cast<std::size_t>(count));
        for (std::size_t k = 1; k < coverage.size(); ++k)
            EXPECT_LT(coverage[k].get<double>(), coverage[k - 1].get<double>());
        EXPECT_EQ(coverage.back().get<double>(), kLastLevelCoverage);

        std::vector<int> children_of_nodes;
        for (const auto& n : j["nodes"])
            for (const auto& c : n.value("children", nlohmann::json::array()))
                children_of_nodes.push_back(c.get<int>());
        const std::vector<GlbLevel> levels = test::glbLevels(glb);
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(levels[static_cast<std::size_t>(k)].name, levelNodeName(k));
            if (k > 0) {
                // In no scene and no node's child: a reader without
                // MSFT_lod shows the full model alone.
                const int node = ids[static_cast<std::size_t>(k - 1)].get<int>();
                EXPECT_EQ(std::count(children_of_nodes.begin(), children_of_nodes.end(), node), 0);
            }
            // Every level's wood and leaves with the full model's materials.
            const GlbLevel& level = levels[static_cast<std::size_t>(k)];
            ASSERT_GE(level.wood, 0);
            ASSERT_GE(level.leaf, 0);
            EXPECT_EQ(glb.primitive(level.wood)["material"], 0);
            EXPECT_EQ(glb.primitive(level.leaf)["material"], 1);
        }
        EXPECT_EQ(j["materials"].size(), 2u);
    }
}

// An OBJ object's rows as the file numbers them, 1-based: [first, end).
struct ObjObject {
    std::string name;
    std::map<std::string, std::pair<int64_t, int64_t>> rows;  // "v", "vt", "vn"
    int64_t faces = 0;
    int64_t triangles = 0;  // of the faces' fans
    std::vector<std::string> materials;
    bool faces_within = true;  // every corner numbers a row of its own object
};

std::vector<ObjObject> objObjects(const std::string& text) {
    std::vector<ObjObject> objects;
    std::map<std::string, int64_t> count{{"v", 0}, {"vt", 0}, {"vn", 0}};
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string head;
        words >> head;
        if (head == "o") {
            ObjObject o;
            words >> o.name;
            for (const auto& [key, n] : count)
                o.rows[key] = {n + 1, n + 1};
            objects.push_back(o);
        } else if (head == "v" || head == "vt" || head == "vn") {
            ++count[head];
            objects.back().rows[head].second = count[head] + 1;
        } else if (head == "usemtl") {
            std::string name;
            words >> name;
            objects.back().materials.push_back(name);
        } else if (head == "f") {
            ObjObject& o = objects.back();
            ++o.faces;
            int corners = 0;
            for (std::string corner; words >> corner; ++corners) {
                std::istringstream parts(corner);
                std::string index;
                for (const char* key : {"v", "vt", "vn"}) {
                    std::getline(parts, index, '/');
                    const int64_t i = std::stoll(index);
                    if (i < o.rows[key].first || i >= o.rows[key].second)
                        o.faces_within = false;
                }
            }
            o.triangles += corners - 2;
        }
    }
    return objects;
}

TEST_F(LodFilesTest, ObjHoldsTheLevelsAsObjectsOfTheirOwn) {
    const std::vector<ObjObject> objects = objObjects(plant("tree.obj", 4));
    const Glb glb(plant("tree.glb", 4));
    const std::vector<GlbLevel> levels = test::glbLevels(glb);
    ASSERT_EQ(objects.size(), 4u);
    for (std::size_t k = 0; k < objects.size(); ++k) {
        EXPECT_EQ(objects[k].name, levelNodeName(static_cast<int>(k)));
        EXPECT_EQ(objects[k].materials, (std::vector<std::string>{"Bark", "Leaf"})) << k;
        // The same meshes as the glb file's.
        EXPECT_EQ(objects[k].triangles, test::levelTriangles(glb, levels[k])) << k;
        EXPECT_TRUE(objects[k].faces_within) << k;
    }
    // One object of each part for one level, as before.
    const std::vector<ObjObject> one = objObjects(plant("one.obj", 1));
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].name, "Wood");
    EXPECT_EQ(one[1].name, "Leaf");
}

// The impostor is the level after the last of meshes: its node is the
// last MSFT_lod names, its quads drawn unlit with the atlas cut by its
// alpha; in OBJ an object with a material of its own and its pictures.
TEST_F(LodFilesTest, TheImpostorIsTheLastLevel) {
    for (const int count : {1, 3}) {
        const Glb glb(plant("tree.glb", count, LeafForm::kOutline, true));
        const nlohmann::json& j = glb.json;
        EXPECT_EQ(j["extensionsUsed"], nlohmann::json::array({"MSFT_lod", "KHR_materials_unlit"}));
        const std::vector<GlbLevel> levels = test::glbLevels(glb);
        ASSERT_EQ(levels.size(), static_cast<std::size_t>(count + 1));
        const int node = j["nodes"][1]["extensions"]["MSFT_lod"]["ids"].back().get<int>();
        const nlohmann::json& level = j["nodes"][node];
        EXPECT_EQ(level["name"], levelNodeName(count));
        ASSERT_EQ(level["children"].size(), 1u);
        const nlohmann::json& part = j["nodes"][level["children"][0].get<int>()];
        EXPECT_EQ(part["name"], "Impostor");
        const int mesh = part["mesh"].get<int>();
        EXPECT_EQ(test::meshTriangles(glb, mesh), 8);  // three upright quads and one flat
        const nlohmann::json& material = j["materials"][glb.primitive(mesh)["material"].get<int>()];
        EXPECT_EQ(material["name"], "Impostor");
        EXPECT_TRUE(material["extensions"].contains("KHR_materials_unlit"));
        EXPECT_EQ(material["alphaMode"], "MASK");
        EXPECT_EQ(material["doubleSided"], true);
        const int texture = material["pbrMetallicRoughness"]["baseColorTexture"]["index"];
        EXPECT_EQ(j["images"][j["textures"][texture]["source"].get<int>()]["name"], "Impostor");
        // Shown last, below the last level of meshes.
        const nlohmann::json& coverage = j["nodes"][1]["extras"]["MSFT_screencoverage"];
        ASSERT_EQ(coverage.size(), static_cast<std::size_t>(count + 1));
        EXPECT_LE(coverage[static_cast<std::size_t>(count - 1)].get<double>(), kImpostorCoverage);
        // The quads span the full model's box.
        const std::array<float, 6> full = test::levelBox(glb, levels[0]);
        const std::array<float, 6> quads = test::levelBox(glb, levels.back());
        const float size = full[4] - full[1];
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(quads[i], full[i], 0.05 * size) << i;
    }
    const std::vector<ObjObject> objects = objObjects(plant("tree.obj", 2, LeafForm::kCard, true));
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[2].name, "Tree_LOD2");
    EXPECT_EQ(objects[2].materials, std::vector<std::string>{"Impostor"});
    EXPECT_EQ(objects[2].triangles, 8);
    EXPECT_TRUE(objects[2].faces_within);
    const std::string mtl = readFile(folder_ / "tree.mtl");
    EXPECT_NE(mtl.find("newmtl Impostor\n"), std::string::npos);
    EXPECT_NE(mtl.find("map_Kd tree_impostor.png\nmap_d tree_impostor_alpha.png\n"),
              std::string::npos)
        << mtl;
    for (const std::string& picture : ImpostorPictureFilesFor(folder_ / "tree.obj"))
        EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
}

TEST_F(LodFilesTest, CobAndDxfRefuseLevelsAndWriteNothing) {
    for (const char* name : {"tree.cob", "tree.dxf"}) {
        for (const bool impostor : {false, true})
            try {
                plant(name, impostor ? 1 : 2, LeafForm::kOutline, impostor);
                ADD_FAILURE() << name << " took levels of detail";
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find("levels of detail need .glb or .obj"),
                          std::string::npos)
                    << e.what();
            }
    }
    for (const int count : {0, kMaxLevelsOfDetail + 1})
        EXPECT_THROW(plant("tree.glb", count), Error) << count;
    EXPECT_EQ(folder_.files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vimble
