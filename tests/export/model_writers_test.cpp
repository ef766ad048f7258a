// The OBJ, glb and DXF writers: exact bytes of a small tree, the meshes
// they hold against the COB file of the same tree, the switch to 32-bit
// indices, and what a failed export leaves on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "export/export_fixtures.h"
#include "export/export_model.h"
#include "export/formats/export_cob.h"
#include "export/formats/obj_writer.h"
#include "export/glb_file.h"
#include "export/mesh/branch_runs.h"
#include "export/mesh/mesh_source.h"
#include "export/model_readers.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/profile.h"

namespace vimble {
namespace {

using test::CobMesh;
using test::cobObject;
using test::Glb;
using test::levelsOf;
using test::linesOf;
using test::objObjects;
using test::plainLevel;
using test::readFile;
using test::ScratchFolder;
using test::segment;
using test::TmpDirOverride;
using test::withStub;

// A one-level tree with a few leaves, grown from a fixed seed.
struct SmallTree {
    LevelList levels;
    SegmentList segments;
    LeafShapes shapes;
};

SmallTree oneLevelTree() {
    SmallTree t;
    t.levels.AddLevel(GeneratorSettings{}.Deviation);
    t.levels[0].LeafNumber = 3;
    InitLeafShapes(t.shapes);
    Random rnd(20240611);
    GrowTree(t.levels, t.segments, rnd);
    return t;
}

// A three-level tree whose twigs carry leaves of four points; with no twigs
// on its branches, a tree that grows no leaves though its twigs' level asks
// for them.
SmallTree threeLevelTree(int16_t twigs_per_branch = 3) {
    SmallTree t;
    for (int i = 0; i < 3; ++i)
        t.levels.AddLevel(GeneratorSettings{}.Deviation);
    t.levels[0].ChildMin = t.levels[0].ChildMax = 4;
    t.levels[1].ChildMin = t.levels[1].ChildMax = twigs_per_branch;
    t.levels[2].LeafNumber = 6;
    t.levels[0].LeafType = 4;  // "4P simetric"
    InitLeafShapes(t.shapes);
    Random rnd(11);
    GrowTree(t.levels, t.segments, rnd);
    return t;
}

// Every export runs with its own TMPDIR, so that a scratch file left
// behind would show.
class ModelWritersTest : public ::testing::Test {
  protected:
    ModelWritersTest() : tmp_override_(tmp_.path().string()) {}
    void TearDown() override { EXPECT_TRUE(tmp_.files().empty()) << "a scratch file was left"; }

    std::string plant(ModelFormat format, const SmallTree& t, const std::string& name,
                      uint64_t seed = 5, const PlantOptions& options = PlantOptions{}) {
        const std::string path = out_ / name;
        Random rnd(seed);
        ExportModel(format, path, t.segments, t.levels, t.shapes, rnd, options);
        return readFile(path);
    }

    ScratchFolder tmp_;
    ScratchFolder out_;
    TmpDirOverride tmp_override_;
};

// ---- Exact bytes ----

// The golden files were written by this program and checked with the
// readers (glTF-Validator, assimp); they pin every byte of each format. A
// deliberate change of a format writes them anew with
// VIMBLE_WRITE_GOLDEN=1, to be checked with the readers again.
TEST_F(ModelWritersTest, OneLevelTreeGivesTheGoldenFiles) {
    const SmallTree t = oneLevelTree();
    const std::string data = VIMBLE_TEST_DATA;
    const std::vector<std::string> files{"one_level.dxf",      "one_level.glb",
                                         "one_level.mtl",      "one_level.obj",
                                         "one_level_bark.png", "one_level_bark_normal.png",
                                         "one_level_leaf.png", "one_level_leaf_alpha.png"};
    if (std::getenv("VIMBLE_WRITE_GOLDEN")) {
        for (const char* name : {"one_level.obj", "one_level.glb", "one_level.dxf"})
            plant(*ModelFormatOf(name), t, name);
        for (const std::string& name : files)
            test::writeFile(data + "/" + name, readFile(out_ / name));
    }
    const struct {
        ModelFormat format;
        const char* name;
    } cases[] = {{ModelFormat::Obj, "one_level.obj"},
                 {ModelFormat::Glb, "one_level.glb"},
                 {ModelFormat::Dxf, "one_level.dxf"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(plant(c.format, t, c.name) == readFile(data + "/" + c.name)) << c.name;
    }
    EXPECT_EQ(out_.files(), files);
    for (const std::string& name : files)
        EXPECT_TRUE(readFile(out_ / name) == readFile(data + "/" + name)) << name;
}

// ---- The same meshes as the COB file ----

// In the model's own axes, the OBJ file has the COB file's corners, to the
// digit, and its faces.
TEST_F(ModelWritersTest, ObjHoldsTheCobMeshes) {
    const SmallTree t = threeLevelTree();
    const std::string cob = plant(ModelFormat::Cob, t, "tree.cob");
    PlantOptions z_up;
    z_up.up = ModelUp::kZ;
    const auto obj = objObjects(plant(ModelFormat::Obj, t, "tree.obj", 5, z_up));
    ASSERT_EQ(obj.size(), 2u);
    for (const char* name : {"Wood", "Leaf"}) {
        const CobMesh expected = cobObject(cob, name);
        const CobMesh& got = obj.at(name);
        EXPECT_EQ(got.vertices, expected.vertices) << name;
        EXPECT_EQ(got.faces, expected.faces) << name;
    }
}

// glTF is Y up: the model's (x, y, z) is (x, z - foot, -y) there, the tree
// lifted onto the ground.
struct ModelAxes {
    double foot = 0;
    TPoint3D operator()(const std::array<float, 3>& v) const {
        return {v[0], -static_cast<double>(v[2]), v[1] + foot};
    }
};

// The lowest corner of the trunk's first ring: its first `sides` corners.
double footOf(const CobMesh& wood, int sides) {
    double foot = wood.vertices.at(0).Z;
    for (int k = 1; k < sides; ++k)
        foot = std::min(foot, wood.vertices.at(static_cast<std::size_t>(k)).Z);
    return foot;
}

bool near(const TPoint3D& a, const TPoint3D& b) {
    // COB rounds to six decimals, glb to floats, and the foot is one more
    // rounded number.
    auto close = [](double x, double y) {
        return std::fabs(x - y) <= 1.5e-6 + 1.2e-7 * std::fabs(y);
    };
    return close(a.X, b.X) && close(a.Y, b.Y) && close(a.Z, b.Z);
}

// Every triangle of the glb lies on a polygon of the COB file, the corners
// in the polygon's own turning order, and the triangles of a polygon cover
// it exactly once (a fan).
void expectFanOfCobFaces(const Glb& glb, int mesh, const CobMesh& cob, const char* what,
                         ModelAxes modelAxes) {
    const auto positions = glb.vec3(mesh, "POSITION");
    const auto indices = glb.indices(mesh);
    ASSERT_EQ(static_cast<int64_t>(indices.size()), 3 * cob.triangles()) << what;
    std::size_t t = 0;
    for (const auto& face : cob.faces) {
        for (std::size_t j = 1; j + 1 < face.size(); ++j, t += 3) {
            const int want[3] = {face[0], face[j], face[j + 1]};
            for (int k = 0; k < 3; ++k) {
                ASSERT_LT(indices[t + k], positions.size()) << what;
                ASSERT_TRUE(near(modelAxes(positions[indices[t + k]]),
                                 cob.vertices[static_cast<std::size_t>(want[k])]))
                    << what << " triangle " << t / 3;
            }
        }
    }
}

TEST_F(ModelWritersTest, GlbHoldsTheCobMeshesAsTriangles) {
    const SmallTree t = threeLevelTree();
    const std::string cob = plant(ModelFormat::Cob, t, "tree.cob");
    const Glb glb(plant(ModelFormat::Glb, t, "tree.glb"));
    const auto& nodes = glb.json["nodes"];
    // The scene is named apart from its root node, which readers that
    // gather both into one tree of names would otherwise rename.
    EXPECT_EQ(glb.json["scenes"][0]["name"], "Scene");
    EXPECT_EQ(nodes[0]["name"], "Tree");
    EXPECT_EQ(nodes[0]["children"], nlohmann::json::parse("[1,2]"));
    EXPECT_EQ(nodes[1]["name"], "Wood");
    EXPECT_EQ(nodes[2]["name"], "Leaf");
    EXPECT_EQ(glb.json["materials"][1]["doubleSided"], true);
    const CobMesh cob_wood = cobObject(cob, "Wood");
    const ModelAxes axes{footOf(cob_wood, t.levels[0].DiameterCuts)};
    expectFanOfCobFaces(glb, 0, cob_wood, "wood", axes);
    expectFanOfCobFaces(glb, 1, cobObject(cob, "Leaf"), "leaf", axes);

    // Normals are unit length; ring corners' point away from the tube,
    // so no wood normal points down the trunk's first ring into it.
    for (int mesh : {0, 1})
        for (const auto& n : glb.vec3(mesh, "NORMAL"))
            EXPECT_NEAR(std::hypot(n[0], n[1], n[2]), 1, 1e-6);
    // The announced bounds are those of the data.
    for (int mesh : {0, 1}) {
        const auto& a = glb.accessor(mesh, "POSITION");
        std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const auto& p : glb.vec3(mesh, "POSITION"))
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a["min"][k].get<double>(), lo[k]);
            EXPECT_EQ(a["max"][k].get<double>(), hi[k]);
        }
    }
}

// A tree of some three hundred branches, which every writer meshes in many
// runs on its threads: each run numbers its rows from where the runs before
// it end, so an index base off by a run's caps or seam columns would tear
// the mesh only here. No ring noise, so every cap is a convex polygon.
SmallTree manyRunsTree() {
    SmallTree t;
    for (int i = 0; i < 4; ++i)
        t.levels.AddLevel(GeneratorSettings{}.Deviation);
    const int16_t children[3] = {8, 6, 5};
    for (int i = 0; i < 3; ++i)
        t.levels[i].ChildMin = t.levels[i].ChildMax = children[i];
    for (int i = 0; i < 4; ++i)
        t.levels[i].DiameterNoise = 0;
    t.levels[3].LeafNumber = 4;
    t.levels[0].LeafType = 4;
    InitLeafShapes(t.shapes);
    Random rnd(3);
    GrowTree(t.levels, t.segments, rnd);
    return t;
}

// Newell's normal of a polygon: it follows the winding.
TPoint3D windingNormal(const std::vector<TPoint3D>& p) {
    TPoint3D n{0, 0, 0};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const TPoint3D& a = p[i];
        const TPoint3D& b = p[(i + 1) % p.size()];
        n.X += (a.Y - b.Y) * (a.Z + b.Z);
        n.Y += (a.Z - b.Z) * (a.X + b.X);
        n.Z += (a.X - b.X) * (a.Y + b.Y);
    }
    return n;
}

double dotOf(const TPoint3D& a, const TPoint3D& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

TEST_F(ModelWritersTest, ATreeOfManyRunsHasTheCobMeshesInEveryFormat) {
    const SmallTree t = manyRunsTree();
    BranchRuns runs(t.segments, t.levels, t.shapes, nullptr, 0, runCornersFor(150));
    int run_count = 0;
    for (BranchRun run; runs.next(run);)
        ++run_count;
    ASSERT_GT(run_count, 4);

    const std::string cob = plant(ModelFormat::Cob, t, "tree.cob");
    PlantOptions z_up;
    z_up.up = ModelUp::kZ;
    const auto obj = objObjects(plant(ModelFormat::Obj, t, "tree.obj", 5, z_up));
    const Glb glb(plant(ModelFormat::Glb, t, "tree.glb"));
    const CobMesh cob_wood = cobObject(cob, "Wood");
    const ModelAxes axes{footOf(cob_wood, t.levels[0].DiameterCuts)};
    for (const char* name : {"Wood", "Leaf"}) {
        const CobMesh expected = cobObject(cob, name);
        const CobMesh& got = obj.at(name);
        EXPECT_EQ(got.vertices, expected.vertices) << name;
        EXPECT_EQ(got.faces, expected.faces) << name;
        expectFanOfCobFaces(glb, std::string(name) == "Wood" ? 0 : 1, expected, name, axes);
    }

    // Normals follow the winding: a cap faces away from its tube, a leaf's
    // normal is that of its outline's turn, and so is nearly every side's.
    for (const char* name : {"Wood", "Leaf"}) {
        const CobMesh& mesh = obj.at(name);
        int64_t sides = 0, sides_against = 0;
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            std::vector<TPoint3D> corners;
            for (int c : mesh.faces[f])
                corners.push_back(mesh.vertices.at(static_cast<std::size_t>(c)));
            const TPoint3D winding = windingNormal(corners);
            const auto& normals = mesh.face_normals[f];
            ASSERT_EQ(normals.size(), corners.size());
            const bool flat = std::all_of(normals.begin(), normals.end(),
                                          [&](const TPoint3D& n) { return n == normals[0]; });
            if (flat) {
                ASSERT_GT(dotOf(winding, normals[0]), 0) << name << " face " << f;
            } else {
                TPoint3D sum{0, 0, 0};
                for (const TPoint3D& n : normals)
                    sum = {sum.X + n.X, sum.Y + n.Y, sum.Z + n.Z};
                ++sides;
                sides_against += dotOf(winding, sum) <= 0;
            }
        }
        EXPECT_LT(sides_against, sides / 100 + 1) << name;
    }
    const auto positions = glb.vec3(1, "POSITION");
    const auto normals = glb.vec3(1, "NORMAL");
    const auto indices = glb.indices(1);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::vector<TPoint3D> corners;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto& p = positions[indices[i + k]];
            corners.push_back({p[0], p[1], p[2]});
        }
        const auto& n = normals[indices[i]];
        ASSERT_GT(dotOf(windingNormal(corners), {n[0], n[1], n[2]}), 0)
            << "leaf triangle " << i / 3;
    }
}

// One straight branch of `segments` segments of `sides` sides: its glb mesh
// has (sides + 1) * segments ring corners, a seam column on each ring, and
// 2 * sides cap corners.
SmallTree straightBranch(int segments, int8_t sides = 6) {
    SmallTree t;
    t.levels = levelsOf({plainLevel(sides)});
    t.levels[0].LeafType = 1;  // "3P"
    InitLeafShapes(t.shapes);
    t.segments = withStub({});
    for (int i = 0; i < segments; ++i)
        t.segments.append(segment({0, 0, i * 0.001}, {0, 0, (i + 1) * 0.001}, 0.1, 0, 2));
    return t;
}

// A glb of one level is written meshes first, its JSON last into room kept
// at its start; into a pipe, which takes its bytes in order, the header
// comes first, and so it does for a tree whose twigs grow no leaves, which
// the counts cannot tell before the walk. Either way the file holds the
// same glTF: the same JSON but for the blanks between its tokens, and the
// same binary chunk.
TEST_F(ModelWritersTest, GlbHoldsTheSameWrittenHeaderLastOrFirst) {
    const struct {
        SmallTree tree;
        bool header_first;  // in a file as well
    } cases[] = {{threeLevelTree(), false}, {threeLevelTree(0), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header_first ? "no leaves" : "leaves");
        const std::string in_file = plant(ModelFormat::Glb, c.tree, "tree.glb");
        const std::string path = out_ / "pipe.glb";
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        std::string in_pipe;
        std::thread reader([&path, &in_pipe] {
            std::ifstream pipe(path, std::ios::binary);
            in_pipe.assign(std::istreambuf_iterator<char>(pipe), {});
        });
        Random seed(5);
        ExportModel(ModelFormat::Glb, path, c.tree.segments, c.tree.levels, c.tree.shapes, seed);
        reader.join();
        std::filesystem::remove(path);
        const Glb file(in_file);
        const Glb piped(in_pipe);
        EXPECT_EQ(file.json, piped.json);
        EXPECT_TRUE(file.bin == piped.bin);
        EXPECT_EQ(in_file == in_pipe, c.header_first);
        EXPECT_EQ(file.json["nodes"][2].contains("mesh"), !c.header_first);
    }
}

// Indices switch to 32 bits past 65,535 vertices; a writer that kept 16
// bits there would wrap the indices and tear the mesh.
TEST_F(ModelWritersTest, GlbIndicesWidenPast65535Vertices) {
    const struct {
        int segments;
        int8_t sides;
        int64_t vertices;
        int component;
    } cases[] = {{16382, 3, 65534, 5123}, {16383, 3, 65538, 5125}, {30000, 6, 210012, 5125}};
    for (const auto& c : cases) {
        const SmallTree t = straightBranch(c.segments, c.sides);
        const std::string cob = plant(ModelFormat::Cob, t, "tree.cob");
        const Glb glb(plant(ModelFormat::Glb, t, "tree.glb"));
        EXPECT_EQ(glb.accessor(0, "POSITION")["count"], c.vertices);
        EXPECT_EQ(glb.accessor(0, nullptr)["componentType"], c.component);
        const CobMesh wood = cobObject(cob, "Wood");
        expectFanOfCobFaces(glb, 0, wood, "wood", ModelAxes{footOf(wood, c.sides)});
        const auto indices = glb.indices(0);
        EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), c.vertices - 1);
    }
}

// A DXF file's 3DFACEs per layer, each as its distinct corners.
std::map<std::string, std::vector<std::vector<TPoint3D>>> dxfFaces(const std::string& text) {
    std::map<std::string, std::vector<std::vector<TPoint3D>>> layers;
    const auto lines = linesOf(text);
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        if (lines[i] != "  0" || lines[i + 1] != "3DFACE")
            continue;
        EXPECT_EQ(lines.at(i + 2), "  8");
        const std::string layer = lines.at(i + 3);
        std::vector<TPoint3D> corners(4);
        for (std::size_t k = 0; k < 12; ++k) {
            const double value = std::stod(lines.at(i + 5 + 2 * k));
            double* xyz[3] = {&corners[k / 3].X, &corners[k / 3].Y, &corners[k / 3].Z};
            *xyz[k % 3] = value;
        }
        if (corners[3] == corners[2])
            corners.pop_back();
        layers[layer].push_back(corners);
        i += 26;
    }
    return layers;
}

TEST_F(ModelWritersTest, DxfHoldsTheCobFacesOnTwoLayers) {
    const SmallTree t = threeLevelTree();
    const std::string cob = plant(ModelFormat::Cob, t, "tree.cob");
    const std::string dxf = plant(ModelFormat::Dxf, t, "tree.dxf");
    EXPECT_NE(dxf.find("$ACADVER\n  1\nAC1009\n"), std::string::npos);
    EXPECT_TRUE(dxf.ends_with("  0\nENDSEC\n  0\nEOF\n"));
    const auto layers = dxfFaces(dxf);
    ASSERT_EQ(layers.size(), 2u);
    for (const auto& [layer, name] : {std::pair{"WOOD", "Wood"}, std::pair{"LEAF", "Leaf"}}) {
        // Quads stay whole, larger polygons become fans of triangles.
        std::vector<std::vector<TPoint3D>> expected;
        const CobMesh mesh = cobObject(cob, name);
        for (const auto& f : mesh.faces) {
            auto at = [&](std::size_t k) { return mesh.vertices[static_cast<std::size_t>(f[k])]; };
            if (f.size() == 3 || f.size() == 4) {
                std::vector<TPoint3D> face;
                for (std::size_t k = 0; k < f.size(); ++k)
                    face.push_back(at(k));
                expected.push_back(face);
            } else {
                for (std::size_t j = 1; j + 1 < f.size(); ++j)
                    expected.push_back({at(0), at(j), at(j + 1)});
            }
        }
        EXPECT_EQ(layers.at(layer), expected) << layer;
    }
}

// The area of a flat polygon: the triangles of a fan from its first corner,
// each counted with its turn about the polygon's normal, so that one that
// covers ground outside a notch takes it back.
double polygonArea(const std::vector<TPoint3D>& p) {
    const TPoint3D n = LeafNormal(p);
    double twice = 0;
    for (std::size_t j = 1; j + 1 < p.size(); ++j) {
        const TPoint3D a{p[j].X - p[0].X, p[j].Y - p[0].Y, p[j].Z - p[0].Z};
        const TPoint3D b{p[j + 1].X - p[0].X, p[j + 1].Y - p[0].Y, p[j + 1].Z - p[0].Z};
        twice += (a.Y * b.Z - a.Z * b.Y) * n.X + (a.Z * b.X - a.X * b.Z) * n.Y +
                 (a.X * b.Y - a.Y * b.X) * n.Z;
    }
    return std::fabs(twice) / 2;
}

// A user's leaf with a notch between two tips, its outline starting at a
// tip: a fan from there would fill the notch too, and the formats that cut
// leaves into triangles would draw ground outside the leaf.
TEST_F(ModelWritersTest, AConcaveUserLeafIsCutIntoTrianglesWithinItsOutline) {
    SmallTree t = threeLevelTree();
    t.levels[0].LeafType = kUserLeaf;
    TLeafShape& notched = t.shapes[kUserLeaf];
    notched.LastPoint = 4;
    const double outline[5][2] = {{0.5, 1}, {0, 0.3}, {-0.5, 1}, {-0.5, 0}, {0.5, 0}};
    for (std::size_t j = 0; j < 5; ++j) {
        notched.X[j] = outline[j][0];
        notched.Y[j] = outline[j][1];
    }
    const CobMesh cob = cobObject(plant(ModelFormat::Cob, t, "tree.cob"), "Leaf");
    ASSERT_FALSE(cob.faces.empty());
    double leaf_area = 0;
    for (const auto& face : cob.faces) {
        std::vector<TPoint3D> corners;
        for (const int c : face)
            corners.push_back(cob.vertices[static_cast<std::size_t>(c)]);
        leaf_area += polygonArea(corners);
    }

    const Glb glb(plant(ModelFormat::Glb, t, "tree.glb"));
    const auto positions = glb.vec3(1, "POSITION");
    const auto indices = glb.indices(1);
    ASSERT_EQ(indices.size(), cob.faces.size() * 3 * 3);
    double glb_area = 0;
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        std::vector<TPoint3D> triangle;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto& p = positions[indices[i + k]];
            triangle.push_back({p[0], p[1], p[2]});
        }
        glb_area += polygonArea(triangle);
    }
    EXPECT_NEAR(glb_area, leaf_area, 1e-5 * leaf_area);

    const auto dxf = dxfFaces(plant(ModelFormat::Dxf, t, "tree.dxf")).at("LEAF");
    ASSERT_EQ(dxf.size(), cob.faces.size() * 3);
    double dxf_area = 0;
    for (const auto& face : dxf) {
        EXPECT_EQ(face.size(), 3u);
        dxf_area += polygonArea(face);
    }
    EXPECT_NEAR(dxf_area, leaf_area, 1e-9 * leaf_area);
}

// ---- Faces every reader takes ----

// A tube of two sides is a flat strip: its sides are drawn in every format,
// back to back, but its caps of two corners cover nothing and a reader of
// polygons refuses them ("is a LINE"), so only COB keeps them.
TEST_F(ModelWritersTest, ATubeOfTwoSidesIsAFlatStripWithoutItsCaps) {
    const SmallTree t = straightBranch(4, 2);
    const CobMesh cob = cobObject(plant(ModelFormat::Cob, t, "tree.cob"), "Wood");
    std::vector<std::vector<int>> sides;
    for (const auto& f : cob.faces)
        if (f.size() == 4)
            sides.push_back(f);
    ASSERT_EQ(sides.size(), 6u);           // two a ring, between four rings
    ASSERT_EQ(cob.faces.size(), 6u + 2u);  // and two caps of two corners
    EXPECT_EQ(objObjects(plant(ModelFormat::Obj, t, "tree.obj")).at("Wood").faces, sides);
    const Glb glb(plant(ModelFormat::Glb, t, "tree.glb"));
    EXPECT_EQ(glb.indices(0).size(), 6u * 2u * 3u);
    const auto dxf = dxfFaces(plant(ModelFormat::Dxf, t, "tree.dxf"));
    EXPECT_EQ(dxf.at("WOOD").size(), 6u);
    for (const auto& face : dxf.at("WOOD"))
        EXPECT_EQ(face.size(), 4u);
}

// Branches of one side are lines and leaves of one or two points have no
// area: a model of polygons would hold faces its readers refuse ("is a
// POINT"), or leave them out and lose the branches or leaves unseen. Those
// formats refuse such a tree, naming the level and the field, before
// anything is written; COB plants it in the form it has always had, and
// leaf cards are quads whatever the outline.
TEST_F(ModelWritersTest, BranchesOfOneSideAndLeavesOfTwoPointsAreRefusedForPolygons) {
    const SmallTree lines = straightBranch(3, 1);
    SmallTree twigs_of_lines = straightBranch(3, 6);
    twigs_of_lines.levels = levelsOf({plainLevel(6), plainLevel(1)});
    twigs_of_lines.segments.append(segment({0, 0, 0.001}, {0.1, 0, 0.002}, 0.01, 1, 3));
    SmallTree unused_level = straightBranch(3, 6);
    unused_level.levels = levelsOf({plainLevel(6), plainLevel(1)});
    SmallTree flat_leaves = straightBranch(3, 6);
    flat_leaves.levels[0].LeafNumber = 2;
    flat_leaves.levels[0].LeafType = kUserLeaf;
    TLeafShape& two_points = flat_leaves.shapes[kUserLeaf];
    two_points.LastPoint = 1;
    two_points.X = {0, 0};
    two_points.Y = {0, 1};

    const std::string kLinesTail =
        " makes the branches lines, which have no faces to draw; OBJ, glTF and DXF models need "
        "2 or more (3 or more for a round branch; COB takes 1)";
    const struct {
        const char* what;
        const SmallTree* tree;
        LeafForm leaves;
        std::string error;  // none: every format plants it
    } cases[] = {
        {"a trunk of one side", &lines, LeafForm::kOutline, "level 1: DiameterCuts 1" + kLinesTail},
        {"twigs of one side", &twigs_of_lines, LeafForm::kOutline,
         "level 2: DiameterCuts 1" + kLinesTail},
        {"a level of one side without branches", &unused_level, LeafForm::kOutline, ""},
        {"leaves of two points", &flat_leaves, LeafForm::kOutline,
         "level 1: leaf type 9 has 2 points, an outline with no area to draw; OBJ, glTF and DXF "
         "models need 3 or more (or leaf cards; COB takes fewer)"},
        {"cards of leaves of two points", &flat_leaves, LeafForm::kCard, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlantOptions options;
        options.leaves = c.leaves;
        EXPECT_NO_THROW(plant(ModelFormat::Cob, *c.tree, "tree.cob", 5, options));
        for (const ModelFormat format : {ModelFormat::Obj, ModelFormat::Glb, ModelFormat::Dxf}) {
            const std::string name =
                std::string("tree.") + kModelFormats[static_cast<std::size_t>(format)].extension;
            try {
                plant(format, *c.tree, name, 5, options);
                EXPECT_EQ(c.error, "") << name;
            } catch (const Error& e) {
                EXPECT_EQ(e.what(), c.error) << name;
                EXPECT_FALSE(std::filesystem::exists(out_ / name)) << name;
            }
        }
        for (const std::string& name : out_.files())
            std::filesystem::remove(out_ / name);
    }
}

// ---- One draw order for all formats ----

// Each writer walks the tree several times, but leaves the generator where
// the COB export leaves it, and a seed fixes its bytes.
TEST_F(ModelWritersTest, EveryFormatDrawsLikeTheCobExport) {
    const SmallTree t = threeLevelTree();
    Random cob_rnd(9);
    ExportCob(out_ / "a.cob", t.segments, t.levels, t.shapes, cob_rnd);
    const double next = cob_rnd.next();
    for (const ModelFormat format : {ModelFormat::Obj, ModelFormat::Glb, ModelFormat::Dxf}) {
        Random rnd(9);
        ExportModel(format, out_ / "a.model", t.segments, t.levels, t.shapes, rnd);
        EXPECT_EQ(rnd.next(), next);
        const std::string first = readFile(out_ / "a.model");
        EXPECT_EQ(plant(format, t, "a.model", 9), first);
        EXPECT_NE(plant(format, t, "a.model", 10), first);
    }
}

// ---- No 16-bit leaf limit ----

TEST_F(ModelWritersTest, MoreThan32767LeafVerticesArePlanted) {
    SmallTree t = straightBranch(4);
    t.levels[0].LeafNumber = 12000;  // 12,000 leaves of three points
    t.levels[0].Length = 0.004;
    ConstProfile(t.levels[0].LeafProfile, 100);
    const auto wood = cobObject(plant(ModelFormat::Cob, t, "t.cob"), "Leaf");
    EXPECT_EQ(wood.vertices.size(), 36000u);
    EXPECT_EQ(wood.faces.size(), 12000u);
    EXPECT_EQ(objObjects(plant(ModelFormat::Obj, t, "t.obj")).at("Leaf").faces.size(), 12000u);
    const Glb glb(plant(ModelFormat::Glb, t, "t.glb"));
    EXPECT_EQ(glb.accessor(1, "POSITION")["count"], 36000);
    EXPECT_EQ(dxfFaces(plant(ModelFormat::Dxf, t, "t.dxf")).at("LEAF").size(), 12000u);
}

// ---- Failures ----

TEST_F(ModelWritersTest, FailedExportLeavesTheDiskAsItWas) {
    SmallTree no_room = oneLevelTree();
    ConstProfile(no_room.levels[0].LeafProfile, 0);  // leaves asked for, nowhere to put them
    SmallTree no_levels = oneLevelTree();
    no_levels.levels = LevelList{};
    const struct {
        const char* what;
        const SmallTree* tree;
        std::string folder;
        std::string error;  // a part of the message
    } cases[] = {
        {"leaf step", &no_room, "", kDivisionByZero},
        {"no levels", &no_levels, "", "No properties set."},
        {"missing folder", nullptr, "no/such/", "Cannot write '"},
    };
    const SmallTree good = oneLevelTree();
    for (const ModelFormat format : {ModelFormat::Obj, ModelFormat::Glb, ModelFormat::Dxf}) {
        const std::string name =
            std::string("old.") + kModelFormats[static_cast<std::size_t>(format)].extension;
        test::writeFile(out_ / name, "the user's old model");
        test::writeFile(out_ / "old.mtl", "the user's old materials");
        for (const auto& c : cases) {
            const SmallTree& t = c.tree ? *c.tree : good;
            Random rnd(1);
            try {
                ExportModel(format, out_ / (c.folder + name), t.segments, t.levels, t.shapes, rnd);
                ADD_FAILURE() << name << " " << c.what << ": no error";
            } catch (const Error& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
                    << name << " " << c.what << ": " << e.what();
            }
            EXPECT_EQ(readFile(out_ / name), "the user's old model") << name << " " << c.what;
            EXPECT_EQ(readFile(out_ / "old.mtl"), "the user's old materials") << c.what;
            EXPECT_EQ(out_.files().size(), 2u) << name << " " << c.what;
        }
        std::filesystem::remove(out_ / name);
    }
}

// A glb file holds its points as 32-bit floats: a point beyond them is
// refused, saying where it is in the model's own axes and why, before the
// file holds any data. The text formats hold such a tree as it is.
TEST_F(ModelWritersTest, GlbSaysWhereAPointIsBeyondAFloat) {
    // The trunk's first ring, at the end of its first segment, stands on
    // the ground; the second segment reaches out.
    const auto trunkTo = [](TPoint3D end) {
        SmallTree t = straightBranch(1, 4);
        t.segments = withStub(
            {segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2), segment({0, 0, 1}, end, 0.1, 0, 2)});
        return t;
    };
    SmallTree huge_leaves = straightBranch(3, 4);
    huge_leaves.levels[0].LeafNumber = 3;
    huge_leaves.levels[0].Length = 0.003;  // the branch's own length: a leaf a segment
    huge_leaves.levels[0].LeafSize = 1e39;
    ConstProfile(huge_leaves.levels[0].LeafProfile, 100);
    ConstProfile(huge_leaves.levels[0].LeafSizeProfile, 200);
    const std::string kWhy = " is beyond what a glb file's 32-bit floats hold (3.4e+38)";
    const struct {
        const char* what;
        SmallTree tree;
        std::string error;  // its start, when it ends with kWhy
    } cases[] = {
        {"far along x", trunkTo({4.1e38, 0, 1}), "a point of the wood at x = 4.1e+38"},
        {"far along y", trunkTo({0, -5e38, 1}), "a point of the wood at y = -5e+38"},
        {"high up", trunkTo({0, 0, 4e38}), "a point of the wood at z = 4e+38"},
        {"huge leaves", huge_leaves, "a point of the leaves at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            plant(ModelFormat::Glb, c.tree, "tree.glb");
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string said = e.what();
            EXPECT_EQ(said.rfind(c.error, 0), 0u) << said;
            EXPECT_TRUE(said.ends_with(kWhy)) << said;
        }
        EXPECT_EQ(out_.files(), std::vector<std::string>{});
        EXPECT_NO_THROW(plant(ModelFormat::Dxf, c.tree, "tree.dxf"));
        std::filesystem::remove(out_ / "tree.dxf");
    }
}

// ---- Names ----

TEST(ModelFormatOf, TheExtensionPicksTheFormatInAnyCase) {
    const struct {
        const char* name;
        std::optional<ModelFormat> format;
    } cases[] = {
        {"tree.cob", ModelFormat::Cob},       {"TREE.OBJ", ModelFormat::Obj},
        {"a/b.c/tree.GlB", ModelFormat::Glb}, {"tree.dxf", ModelFormat::Dxf},
        {"tree.cob.txt", std::nullopt},       {"tree", std::nullopt},
        {"trees.obj/tree", std::nullopt},     {"tree.gltf", std::nullopt},
        {".obj", ModelFormat::Obj},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelFormatOf(c.name), c.format) << c.name;
    EXPECT_EQ(ModelExtensionList(), ".cob, .obj, .glb or .dxf");
    EXPECT_EQ(MaterialFileFor("out/tree.OBJ"), "out/tree.mtl");
    EXPECT_EQ(MaterialFileFor("out.d/tree"), "out.d/tree.mtl");
}

// OBJ and MTL split their lines at blanks, so the files beside a model of a
// name with blanks are named with underscores, and the model and the
// material file name them so; the folder is never written and keeps its
// name, as does the model itself.
TEST_F(ModelWritersTest, FilesBesideAModelWithBlanksInItsNameAreNamedWithout) {
    EXPECT_EQ(MaterialFileFor("my trees/oak\ttree 2.obj"), "my trees/oak_tree_2.mtl");
    EXPECT_EQ(
        PictureFilesFor("my trees/big oak.obj"),
        (std::vector<std::string>{"my trees/big_oak_bark.png", "my trees/big_oak_bark_normal.png",
                                  "my trees/big_oak_leaf.png", "my trees/big_oak_leaf_alpha.png"}));
    std::filesystem::create_directory(out_ / "my trees");
    const std::string obj = plant(ModelFormat::Obj, oneLevelTree(), "my trees/big oak.obj");
    EXPECT_EQ(obj.rfind("# Vimble tree\nmtllib big_oak.mtl\n", 0), 0u);
    const std::string mtl = readFile(out_ / "my trees/big_oak.mtl");
    EXPECT_NE(mtl.find("\nmap_Kd big_oak_bark.png\n"), std::string::npos) << mtl;
    EXPECT_NE(mtl.find("\nmap_Kd big_oak_leaf.png\n"), std::string::npos) << mtl;
    for (const std::string& picture : PictureFilesFor(out_ / "my trees/big oak.obj"))
        EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
}

}  // namespace
}  // namespace vimble
