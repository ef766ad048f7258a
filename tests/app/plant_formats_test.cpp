// `vimble plant` in every model format, checked with real readers: the
// Khronos glTF-Validator for .glb files and assimp for all four formats.
// Both are installed by `make deps`; without them those tests skip, saying
// which tool is missing, or fail where every reader is required
// (model_readers.h).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/model_readers.h"
#include "app/run_vimble.h"
#include "tree/level_list.h"
#include "tree/profile.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

using testing::readFileText;
using testing::RunResult;
using testing::TempFolder;
using testing::toolsFolder;

LevelList levelsWithCounts(std::vector<int16_t> children, int16_t twig_leaves) {
    const GeneratorSettings settings;
    LevelList levels;
    for (std::size_t i = 0; i <= children.size(); ++i)
        levels.AddLevel(settings.Deviation);
    for (std::size_t i = 0; i < children.size(); ++i)
        levels[static_cast<int>(i)].ChildMin = levels[static_cast<int>(i)].ChildMax = children[i];
    levels[static_cast<int>(children.size())].LeafNumber = twig_leaves;
    return levels;
}

class PlantFormatsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SaveProperties((folder_ / "one.dat").string(), levelsWithCounts({}, 0));
        SaveProperties((folder_ / "three.dat").string(), levelsWithCounts({4, 3}, 6));
        // Over 1,000 branches: the wood has more than 65,535 vertices.
        SaveProperties((folder_ / "big.dat").string(), levelsWithCounts({10, 10, 9}, 5));
    }

    RunResult plant(const std::string& tree, const std::string& model) {
        return folder_.run({"plant", tree, model, "--seed", "3"});
    }

    TempFolder folder_;
};

TEST_F(PlantFormatsTest, TheExtensionPicksTheWriter) {
    const struct {
        const char* name;
        std::string start;  // the format's first bytes
    } cases[] = {
        {"a.cob", "Caligari V00.01ALH"},
        {"b.OBJ", "# Vimble tree\nmtllib b.mtl\no Wood\n"},
        {"c.glb", "glTF"},
        {"d.Dxf", "  0\nSECTION\n  2\nHEADER\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = plant("three.dat", c.name);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(readFileText(folder_ / c.name).rfind(c.start, 0), 0u) << c.name;
    }
    EXPECT_EQ(readFileText(folder_ / "b.mtl").rfind("# Vimble materials\nnewmtl Bark\n", 0), 0u);
    EXPECT_EQ(folder_.files(),
              (std::vector<std::string>{"a.cob", "b.OBJ", "b.mtl", "b_bark.png",
                                        "b_bark_normal.png", "b_leaf.png", "b_leaf_alpha.png",
                                        "big.dat", "c.glb", "d.Dxf", "one.dat", "three.dat"}));
}

TEST_F(PlantFormatsTest, AnUnknownExtensionIsAUsageErrorListingTheFormats) {
    const auto before = folder_.files();
    for (const char* name : {"tree.gltf", "tree", "tree.obj.bak"}) {
        const RunResult r = plant("three.dat", name);
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.err, std::string("vimble: '") + name +
                             "': unknown model type; the name must end in .cob, .obj, .glb or "
                             ".dxf (see vimble plant --help)\n");
    }
    EXPECT_EQ(folder_.files(), before);
}

// The user's own pictures are checked before anything is grown or written:
// a missing file or one that is no PNG is a usage error naming it, and the
// folder stays as it was. The new options' values are checked alike.
TEST_F(PlantFormatsTest, BadPicturesAndOptionsAreUsageErrorsThatWriteNothing) {
    std::FILE* f = std::fopen((folder_ / "not.png").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("GIF89a, not a PNG", f);
    std::fclose(f);
    const auto before = folder_.files();
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--bark", "missing.png"}, "--bark: Cannot read 'missing.png'"},
        {{"--leaf", "not.png"}, "--leaf: 'not.png' is not a PNG picture"},
        {{"--leaf", "."}, "--leaf: Cannot read '.'"},
        {{"--leaves", "cards"}, "'cards' is not a leaf form: outline or card"},
        {{"--up", "x"}, "'x' is not an up axis: y or z"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"plant", "three.dat", "t.glb"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = folder_.run(args);
        EXPECT_EQ(r.status, 2) << c.error << ": " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(folder_.files(), before) << c.error;
    }
}

// Runs a shell command, its output going into a file beside the work folder.
std::pair<int, std::string> capture(const TempFolder& folder, const std::string& command) {
    const std::string out = (folder.work().parent_path() / "tool.txt").string();
    const int status = std::system((command + " > '" + out + "' 2>&1").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFileText(out)};
}

TEST_F(PlantFormatsTest, GltfValidatorFindsNoErrorAndNoWarning) {
    VIMBLE_NEED_READER(testing::gltfValidatorMissing());
    // Twigs of two sides: flat strips, their caps of two corners left out.
    LevelList flat = levelsWithCounts({4, 3}, 6);
    flat[2].DiameterCuts = 2;
    SaveProperties((folder_ / "flat.dat").string(), flat);
    for (const char* tree : {"one.dat", "three.dat", "big.dat", "flat.dat"}) {
        const std::string model = std::string(tree) + ".glb";
        ASSERT_EQ(plant(tree, model).status, 0) << tree;
        const auto [status, report] =
            capture(folder_, "node '" + toolsFolder() + "/validate.mjs' '" +
                                 (folder_ / model).string() + "'");
        EXPECT_EQ(status, 0) << tree << ":\n" << report;
        EXPECT_EQ(report.rfind("errors 0 warnings 0 ", 0), 0u) << report;
    }
    // Leaf cards, and the user's own pictures embedded as they are (those
    // an OBJ plant writes beside its model).
    ASSERT_EQ(plant("three.dat", "pictures.obj").status, 0);
    const std::string bark = (folder_ / "pictures_bark.png").string();
    const std::string leaf = (folder_ / "pictures_leaf.png").string();
    const std::vector<std::vector<std::string>> variants{
        {"--leaves", "card"}, {"--leaves", "card", "--bark", bark, "--leaf", leaf}};
    for (const auto& options : variants) {
        std::vector<std::string> args{"plant", "three.dat", "variant.glb", "--seed", "3"};
        args.insert(args.end(), options.begin(), options.end());
        ASSERT_EQ(folder_.run(args).status, 0);
        const auto [status, report] =
            capture(folder_, "node '" + toolsFolder() + "/validate.mjs' '" +
                                 (folder_ / "variant.glb").string() + "'");
        EXPECT_EQ(status, 0) << options.size() << " options:\n" << report;
    }
}

// What `assimp info` says of each mesh: vertices and faces.
struct MeshCount {
    int64_t vertices = 0;
    int64_t faces = 0;
    friend bool operator==(const MeshCount&, const MeshCount&) = default;
};

std::ostream& operator<<(std::ostream& os, const MeshCount& c) {
    return os << c.vertices << " vertices, " << c.faces << " faces";
}

std::vector<MeshCount> assimpMeshes(const TempFolder& folder, const std::string& model, bool raw) {
    const auto [status, info] =
        capture(folder, "assimp info '" + (folder / model).string() + "'" + (raw ? " -r" : ""));
    EXPECT_EQ(status, 0) << info;
    std::vector<MeshCount> meshes;
    const std::regex row(R"(^\s+\d+ \((\w*)\): \[(\d+) / \d+ / (\d+) \|)");
    std::istringstream in(info);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row))
            meshes.push_back({std::stoll(m[2]), std::stoll(m[3])});
    }
    return meshes;
}

// An object of the COB file: its own counts and the corners of its faces.
struct CobCounts {
    int64_t vertices = 0;
    int64_t faces = 0;
    int64_t corners = 0;    // of all faces
    int64_t triangles = 0;  // a fan of corners - 2 per face
    int64_t cap_corners = 0;
    int64_t first_face_corners = 0;  // the trunk's start cap: its side count
};

CobCounts cobCounts(const std::string& text, const std::string& name) {
    std::istringstream in(text.substr(text.find("Name " + name + "\n")));
    CobCounts c;
    std::string line;
    while (std::getline(in, line) && line.rfind("Faces ", 0) != 0)
        if (line.rfind("World Vertices ", 0) == 0)
            c.vertices = std::stoll(line.substr(15));
    c.faces = std::stoll(line.substr(6));
    for (int64_t f = 0; f < c.faces; ++f) {
        std::getline(in, line);
        std::getline(in, line);
        const std::regex corner(R"(<(\d+),(\d+)>)");
        int64_t n = 0;
        bool all_texture_zero = true;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), corner);
             it != std::sregex_iterator(); ++it, ++n)
            all_texture_zero = all_texture_zero && (*it)[2] == "0";
        if (f == 0)
            c.first_face_corners = n;
        c.corners += n;
        c.triangles += std::max<int64_t>(n - 2, 0);
        // Only a wood cap has texture index 0 at every corner.
        if (name == "Wood" && all_texture_zero)
            c.cap_corners += n;
    }
    return c;
}

// assimp reads every format of the same tree as the same meshes: with no
// post-processing, OBJ gives exactly the COB file's polygons, and glb its
// triangles over the ring corners, a seam column on every ring (where the
// bark picture's edges meet) and a copy of each cap's corners (a cap has a
// normal and texture coordinates of its own); after post-processing, which joins equal
// corners, DXF gives the COB file's vertices and its triangles.
TEST_F(PlantFormatsTest, AssimpReadsTheSameMeshesInEveryFormat) {
    VIMBLE_NEED_READER(testing::assimpMissing());
    for (const char* ext : {"cob", "obj", "glb", "dxf"})
        ASSERT_EQ(plant("three.dat", std::string("tree.") + ext).status, 0) << ext;
    const std::string cob = readFileText(folder_ / "tree.cob");
    const CobCounts wood = cobCounts(cob, "Wood");
    const CobCounts leaf = cobCounts(cob, "Leaf");

    const std::vector<MeshCount> raw_cob = assimpMeshes(folder_, "tree.cob", true);
    ASSERT_EQ(raw_cob,
              (std::vector<MeshCount>{{wood.corners, wood.faces}, {leaf.corners, leaf.faces}}));
    EXPECT_EQ(assimpMeshes(folder_, "tree.obj", true), raw_cob);
    EXPECT_EQ(assimpMeshes(folder_, "tree.glb", true),
              (std::vector<MeshCount>{
                  {wood.vertices + wood.vertices / wood.first_face_corners + wood.cap_corners,
                   wood.triangles},
                  {leaf.vertices, leaf.triangles}}));
    // A drawing's layers come in the order their first faces do.
    std::vector<MeshCount> dxf = assimpMeshes(folder_, "tree.dxf", false);
    ASSERT_EQ(dxf.size(), 2u);
    if (dxf[0].vertices == leaf.vertices)
        std::swap(dxf[0], dxf[1]);
    EXPECT_EQ(dxf, (std::vector<MeshCount>{{wood.vertices, wood.triangles},
                                           {leaf.vertices, leaf.triangles}}));
}

// Branches of two sides are flat strips that every reader loads (their caps
// of two corners are left out); branches of one side are lines, which the
// formats of polygons refuse, naming the level and the field, and COB
// writes as it always has.
TEST_F(PlantFormatsTest, FlatBranchesLoadAndBranchesOfOneSideAreRefusedForPolygons) {
    VIMBLE_NEED_READER(testing::assimpMissing());
    for (const int8_t sides : {1, 2}) {
        LevelList levels = levelsWithCounts({4, 3}, 6);
        levels[2].DiameterCuts = sides;
        const std::string tree = "sides" + std::to_string(sides) + ".dat";
        SaveProperties((folder_ / tree).string(), levels);
        for (const char* ext : {"cob", "obj", "glb", "dxf"}) {
            const std::string model = "sides" + std::to_string(sides) + "." + ext;
            SCOPED_TRACE(model);
            const RunResult r = plant(tree, model);
            if (sides == 1 && std::string(ext) != "cob") {
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err,
                          "vimble: level 3: DiameterCuts 1 makes the branches lines, which have "
                          "no faces to draw; OBJ, glTF and DXF models need 2 or more (3 or more "
                          "for a round branch; COB takes 1)\n");
                EXPECT_FALSE(std::filesystem::exists(folder_ / model));
                continue;
            }
            ASSERT_EQ(r.status, 0) << r.err;
            // Without -r assimp checks what it read, as its importers' users get it.
            const auto [status, info] =
                capture(folder_, "assimp info '" + (folder_ / model).string() + "'");
            EXPECT_EQ(status, 0) << info;
            EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
        }
    }
}

// OBJ splits its lines at blanks: a model named with blanks names its
// material file without them, so that a reader finds the materials.
TEST_F(PlantFormatsTest, AnObjNamedWithBlanksKeepsItsMaterials) {
    VIMBLE_NEED_READER(testing::assimpMissing());
    ASSERT_EQ(plant("three.dat", "my tree.obj").status, 0);
    const auto [status, info] =
        capture(folder_, "assimp info '" + (folder_ / "my tree.obj").string() + "'");
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("'Bark'"), std::string::npos) << info;
    EXPECT_NE(info.find("'Leaf'"), std::string::npos) << info;
    EXPECT_TRUE(std::filesystem::exists(folder_ / "my_tree.mtl"));
}

}  // namespace
}  // namespace vimble
