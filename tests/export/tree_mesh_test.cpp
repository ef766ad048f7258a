// The meshes of the shaded preview: the same corners and faces as the model
// file Plant writes next, cut into triangles that cover each polygon once.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "export/export_fixtures.h"
#include "export/formats/export_cob.h"
#include "export/mesh/tree_mesh.h"
#include "export/mesh/wood_counts.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/profile.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

using test::levelsOf;
using test::plainLevel;
using test::readFile;
using test::ScratchFolder;
using test::segment;
using test::TmpDirOverride;
using test::withStub;

// One polygon object of a model file: its vertex and texture rows and the
// number of its faces.
struct CobObject {
    std::vector<TPoint3D> vertices;
    std::vector<std::pair<double, double>> tex;
    int faces = 0;
};

CobObject readObject(const std::string& text, const std::string& name) {
    std::istringstream in(text.substr(text.find("Name " + name + "\n")));
    CobObject obj;
    std::string line;
    auto countAfter = [&](const std::string& label) {
        while (std::getline(in, line) && line.rfind(label, 0) != 0) {
        }
        return std::stoi(line.substr(label.size()));
    };
    for (int n = countAfter("World Vertices "); n > 0; --n) {
        TPoint3D p;
        in >> p.X >> p.Y >> p.Z;
        obj.vertices.push_back(p);
    }
    for (int n = countAfter("Texture Vertices "); n > 0; --n) {
        double u = 0, v = 0;
        in >> u >> v;
        obj.tex.emplace_back(u, v);
    }
    obj.faces = countAfter("Faces ");
    return obj;
}

// The file rounds to six decimals, the mesh to floats.
void expectSameCorner(const MeshVertex& v, const TPoint3D& row, std::size_t i) {
    const double tolerance =
        1e-6 + 1e-6 * std::max({std::fabs(row.X), std::fabs(row.Y), std::fabs(row.Z)});
    EXPECT_NEAR(v.position[0], row.X, tolerance) << "corner " << i;
    EXPECT_NEAR(v.position[1], row.Y, tolerance) << "corner " << i;
    EXPECT_NEAR(v.position[2], row.Z, tolerance) << "corner " << i;
}

TLevel leafyLevel(int8_t leaf_type) {
    TLevel lv = plainLevel(4);
    lv.LeafNumber = 5;
    lv.Length = 1;
    lv.LeafType = leaf_type;
    ConstProfile(lv.LeafProfile, 100);
    return lv;
}

class TreeMeshTest : public ::testing::Test {
  protected:
    TreeMeshTest() : tmp_override_(tmp_.path().string()) { InitLeafShapes(shapes_); }

    ScratchFolder tmp_;
    ScratchFolder out_;
    TmpDirOverride tmp_override_;
    LeafShapes shapes_;
};

TEST_F(TreeMeshTest, GrownTreeIsWhatPlantWritesNext) {
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(GeneratorSettings{}.Deviation);
    levels[0].ChildMin = levels[0].ChildMax = 4;
    levels[1].ChildMin = levels[1].ChildMax = 3;
    levels[1].LeafNumber = 3;
    levels[2].LeafNumber = 6;
    levels[0].LeafType = 7;  // "4P asymetric": two triangles a leaf
    for (int i = 0; i < levels.CountLevels(); ++i)
        levels[i].DiameterNoise = 40;  // every corner draws its own noise
    Random grow_rnd(11);
    SegmentList segments;
    GrowTree(levels, segments, grow_rnd);

    // The preview meshes a copy of the generator; Plant then draws from the
    // original, so the two must see the same numbers.
    Random rnd(5);
    const TreeMesh mesh = buildTreeMesh(segments, levels, shapes_, rnd);
    const std::string path = out_ / "tree.cob";
    ExportCob(path, segments, levels, shapes_, rnd);
    const std::string text = readFile(path);

    // Every ring of the file is a ring of the mesh, with a seam column
    // where the bark's edges meet (at a whole number of wraps), and each
    // branch's caps follow its rings on copies of their corners.
    const CobObject wood = readObject(text, "Wood");
    EXPECT_EQ(static_cast<int64_t>(wood.vertices.size()), CountWoodVertices(segments, levels));
    EXPECT_EQ(mesh.wood.polygons, wood.faces);
    std::size_t file_corner = 0;
    std::size_t mesh_corners = 0;
    for (const Tube& tube : mesh.tubes) {
        EXPECT_EQ(tube.first, mesh_corners);
        for (uint32_t r = 0; r < tube.rings; ++r) {
            const MeshVertex* ring = &mesh.wood.vertices[tube.first + r * (tube.sides + 1)];
            for (uint32_t i = 0; i < tube.sides; ++i, ++file_corner)
                expectSameCorner(ring[i], wood.vertices[file_corner], file_corner);
            EXPECT_EQ(ring[tube.sides].position, ring[0].position);
            EXPECT_EQ(ring[0].uv[0], 0);
            EXPECT_EQ(ring[tube.sides].uv[0], std::round(ring[tube.sides].uv[0]));
            EXPECT_GE(ring[tube.sides].uv[0], 1);
        }
        mesh_corners += tube.rings * (tube.sides + 1) + 2 * tube.sides;
    }
    EXPECT_EQ(file_corner, wood.vertices.size());
    EXPECT_EQ(mesh_corners, mesh.wood.vertices.size());

    const CobObject leaves = readObject(text, "Leaf");
    ASSERT_GT(leaves.faces, 20);
    EXPECT_EQ(mesh.leaf_points, 4);
    EXPECT_EQ(mesh.leaves.polygons, leaves.faces);
    ASSERT_EQ(mesh.leaves.vertices.size(), leaves.vertices.size());
    // The leaf's place on its picture: its outline's box.
    const float leaf_uv[4][2] = {{0.5f, 0}, {1, 0.25f}, {0.5f, 1}, {0, 0.25f}};
    for (std::size_t i = 0; i < leaves.vertices.size(); ++i) {
        expectSameCorner(mesh.leaves.vertices[i], leaves.vertices[i], i);
        EXPECT_FLOAT_EQ(mesh.leaves.vertices[i].uv[0], leaf_uv[i % 4][0]);
        EXPECT_FLOAT_EQ(mesh.leaves.vertices[i].uv[1], leaf_uv[i % 4][1]);
    }
    EXPECT_EQ(mesh.leaves.triangleCount(), 2 * mesh.leaves.vertices.size() / 4);

    for (const Mesh* m : {&mesh.wood, &mesh.leaves})
        for (uint32_t index : m->indices)
            ASSERT_LT(index, m->vertices.size());
}

struct Triangulated {
    const char* name;
    std::vector<TSegment> segments;
    int8_t sides;
    std::vector<uint32_t> indices;
};

TEST_F(TreeMeshTest, WoodFacesBecomeTrianglesOfTheirCorners) {
    const Triangulated cases[] = {
        // One ring of five corners (four and the seam), then the start cap
        // on copies of corners 3, 2, 1, 0 and the end cap on 0, 1, 2, 3.
        {"one segment, four sides",
         {segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2)},
         4,
         {5, 6, 7, 5, 7, 8, 9, 10, 11, 9, 11, 12}},
        // Each side quad a, b, c, d is cut along a - c; the last ends on
        // the seam columns 3 and 7.
        {"two segments, three sides",
         {segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2), segment({0, 0, 1}, {0, 0, 2}, 0.1, 0, 2)},
         3,
         {8, 9, 10, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 11, 12, 13}},
        // A cap of two corners has no area and no triangle.
        {"two sides", {segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2)}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentList segments = withStub({});
        for (const TSegment& s : c.segments)
            segments.append(s);
        const TreeMesh mesh =
            buildTreeMesh(segments, levelsOf({plainLevel(c.sides)}), shapes_, Random(1));
        EXPECT_EQ(mesh.wood.indices, c.indices);
        EXPECT_EQ(mesh.wood.polygons, 2 + (static_cast<int>(c.segments.size()) - 1) * c.sides);
        EXPECT_TRUE(mesh.leaves.vertices.empty());
    }
}

TEST_F(TreeMeshTest, WoodNormalsPointAwayFromTheRingCentre) {
    // A leaning segment, so that the ring is not in a coordinate plane.
    const SegmentList segments = withStub({segment({0, 0, 0}, {1, 2, 2}, 0.3, 0, 2)});
    TLevel lv = plainLevel(6);
    const TreeMesh mesh = buildTreeMesh(segments, levelsOf({lv}), shapes_, Random(1));
    ASSERT_EQ(mesh.wood.vertices.size(), 7u + 12u);  // the ring and its seam, two caps
    for (std::size_t k = 0; k < 7; ++k) {
        const MeshVertex& v = mesh.wood.vertices[k];
        const double ex = (v.position[0] - 1) / 0.3;
        const double ey = (v.position[1] - 2) / 0.3;
        const double ez = (v.position[2] - 2) / 0.3;
        EXPECT_NEAR(v.normal[0], ex, 1e-5);
        EXPECT_NEAR(v.normal[1], ey, 1e-5);
        EXPECT_NEAR(v.normal[2], ez, 1e-5);
        // Across the segment, whose direction is (1, 2, 2) / 3.
        EXPECT_NEAR(v.normal[0] + 2 * v.normal[1] + 2 * v.normal[2], 0, 1e-5);
    }
}

TEST_F(TreeMeshTest, TubesFollowTheRings) {
    SegmentList segments = withStub({});
    for (int k = 0; k < 5; ++k)
        segments.append(segment({0, 0, double(k)}, {0, 0, k + 1.0}, 0.2, 0, 2));
    segments.append(segment({1, 0, 0}, {1, 0, 1}, 0.1, 1, 3));
    const TreeMesh mesh =
        buildTreeMesh(segments, levelsOf({plainLevel(6), plainLevel(4)}), shapes_, Random(1));
    ASSERT_EQ(mesh.tubes.size(), 2u);
    EXPECT_EQ((std::array{mesh.tubes[0].first, mesh.tubes[0].sides, mesh.tubes[0].rings}),
              (std::array<uint32_t, 3>{0, 6, 5}));
    EXPECT_EQ((std::array{mesh.tubes[1].first, mesh.tubes[1].sides, mesh.tubes[1].rings}),
              (std::array<uint32_t, 3>{47, 4, 1}));  // five rings of seven, two caps of six
}

double triangleArea(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
    const double ux = b.position[0] - a.position[0], uy = b.position[1] - a.position[1],
                 uz = b.position[2] - a.position[2];
    const double vx = c.position[0] - a.position[0], vy = c.position[1] - a.position[1],
                 vz = c.position[2] - a.position[2];
    const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
    return std::sqrt(x * x + y * y + z * z) / 2;
}

TEST_F(TreeMeshTest, LeafTrianglesCoverTheOutlineOnce) {
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> outline;  // the user leaf's points
        std::size_t triangles;
        double area;  // of the outline at size 1
    } cases[] = {
        {"triangle", {{0.25, 0}, {-0.25, 0}, {0, 1}}, 1, 0.25},
        {"convex four points", {{0, 0}, {0.5, 0.5}, {0, 1}, {-0.5, 0.5}}, 2, 0.5},
        // A notch between two tips, starting at a tip: a fan from there
        // would fill the notch as well.
        {"concave", {{0.5, 1}, {0, 0.3}, {-0.5, 1}, {-0.5, 0}, {0.5, 0}}, 3, 0.65},
        {"one point", {{0, 0}}, 0, 0},
        // A fan, as in the model files, that covers nothing.
        {"points on a line", {{0, 0}, {0, 0.5}, {0, 1}}, 1, 0},
    };
    const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2, 50)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLeafShape& user = shapes_[kUserLeaf];
        user.LastPoint = static_cast<uint8_t>(c.outline.size() - 1);
        for (std::size_t j = 0; j < c.outline.size(); ++j) {
            user.X[j] = c.outline[j].first;
            user.Y[j] = c.outline[j].second;
        }
        TLevel lv = leafyLevel(kUserLeaf);
        ConstProfile(lv.LeafSizeProfile, 200);
        lv.LeafSize = 1;
        const TreeMesh mesh = buildTreeMesh(segments, levelsOf({lv}), shapes_, Random(3));
        const std::size_t points = c.outline.size();
        ASSERT_EQ(mesh.leaf_points, static_cast<int>(points));
        ASSERT_GT(mesh.leaves.polygons, 0);
        ASSERT_EQ(mesh.leaves.vertices.size(),
                  points * static_cast<std::size_t>(mesh.leaves.polygons));
        EXPECT_EQ(mesh.leaves.triangleCount(),
                  c.triangles * static_cast<std::size_t>(mesh.leaves.polygons));
        for (int64_t leaf = 0; leaf < mesh.leaves.polygons; ++leaf) {
            double covered = 0;
            for (std::size_t t = 0; t < c.triangles; ++t) {
                const std::size_t at = (static_cast<std::size_t>(leaf) * c.triangles + t) * 3;
                const auto& v = mesh.leaves.vertices;
                const auto& ix = mesh.leaves.indices;
                covered += triangleArea(v[ix[at]], v[ix[at + 1]], v[ix[at + 2]]);
                for (int k = 0; k < 3; ++k)  // within the leaf's own corners
                    EXPECT_EQ(ix[at + k] / points, static_cast<std::size_t>(leaf));
            }
            EXPECT_NEAR(covered, c.area, 1e-5);
        }
    }
}

TEST_F(TreeMeshTest, LeafNormalIsUpright) {
    // Upright branch, the leaf tilt at half: the leaf lies flat, so its
    // normal is vertical whichever way it turns.
    const SegmentList segments = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2, 50)});
    TLevel lv = leafyLevel(4);
    ConstProfile(lv.LeafAngleProfile, 100);
    const TreeMesh mesh = buildTreeMesh(segments, levelsOf({lv}), shapes_, Random(8));
    ASSERT_FALSE(mesh.leaves.vertices.empty());
    for (const MeshVertex& v : mesh.leaves.vertices) {
        EXPECT_NEAR(std::fabs(v.normal[2]), 1, 1e-6);
        EXPECT_NEAR(std::hypot(v.normal[0], v.normal[1]), 0, 1e-6);
    }
}

TEST_F(TreeMeshTest, NothingToMeshAndRefusals) {
    const SegmentList one = withStub({segment({0, 0, 0}, {0, 0, 1}, 0.1, 0, 2, 50)});
    for (const SegmentList& nothing : {SegmentList{}, withStub({})}) {
        const TreeMesh mesh = buildTreeMesh(nothing, LevelList{}, shapes_, Random(1));
        EXPECT_TRUE(mesh.wood.vertices.empty() && mesh.leaves.vertices.empty());
        EXPECT_EQ(mesh.leaf_points, 0);
    }

    LevelList no_leaf_step = levelsOf({leafyLevel(1)});
    ConstProfile(no_leaf_step[0].LeafProfile, 0);
    const struct {
        const char* name;
        LevelList levels;
        std::string error;
    } cases[] = {
        {"levels deleted after growing", LevelList{}, kNoPropertiesSet},
        {"leaf type past the table", levelsOf({leafyLevel(10)}), kRangeCheckError},
        {"leaf step cannot be formed", no_leaf_step, kDivisionByZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            buildTreeMesh(one, c.levels, shapes_, Random(1));
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // The export's own text, which may say where the fault lies.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace vimble
