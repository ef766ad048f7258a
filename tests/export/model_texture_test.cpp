// The texture coordinates and pictures of the formats that carry their own
// (glTF, OBJ): checked by what a textured model must look like, not by its
// bytes. The bark wraps whole round every ring and reads unmirrored on
// every wood triangle with texels close to square; the caps have planar
// coordinates of their own; a leaf's outline fills its picture; cards are
// the outlines' boxes; OBJ is +Y up with the trunk on the ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "export/export_fixtures.h"
#include "export/export_model.h"
#include "export/formats/obj_writer.h"
#include "export/glb_file.h"
#include "export/mesh/leaf_texture_box.h"
#include "export/mesh/mesh_source.h"
#include "export/mesh/wood_texture.h"
#include "export/pictures/png_file.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/profile.h"

namespace vimble {
namespace {

using test::Glb;
using test::readFile;
using test::ScratchFolder;
using Vec3 = std::array<double, 3>;

struct Tree {
    LevelList levels;
    SegmentList segments;
    LeafShapes shapes;
};

// Four levels, from a trunk of about the samples' girth to thin twigs with
// leaves, grown from a fixed seed.
Tree grownTree(int8_t leaf_type = 4) {
    Tree t;
    for (int i = 0; i < 4; ++i)
        t.levels.AddLevel(GeneratorSettings{}.Deviation);
    t.levels[0].MaxDiameter = 0.6;
    t.levels[0].Length = 8;
    t.levels[0].DiameterCuts = 10;
    const struct {
        double diameter_percent, length;
        int8_t length_cuts, sides;
        int16_t children;
    } children[] = {{55, 4, 8, 7, 5}, {55, 2, 5, 5, 3}, {55, 0.8, 3, 3, 2}};
    // Branches taper to two fifths of their girth at the tip, as real
    // ones do (a tube narrowing to a point cannot keep square texels there).
    for (int i = 0; i < 4; ++i)
        for (int cell = 0; cell < kProfileCells; ++cell)
            t.levels[i].DiameterProfile.values[static_cast<std::size_t>(cell)] =
                static_cast<uint8_t>(200 - 6 * cell / 5);
    for (int i = 1; i < 4; ++i) {
        const auto& c = children[i - 1];
        t.levels[i].MaxDiameter = c.diameter_percent;
        t.levels[i].Length = c.length;
        t.levels[i].LengthCuts = c.length_cuts;
        t.levels[i].DiameterCuts = c.sides;
        t.levels[i - 1].ChildMin = t.levels[i - 1].ChildMax = c.children;
    }
    t.levels[3].LeafNumber = 4;
    t.levels[0].LeafType = leaf_type;
    InitLeafShapes(t.shapes);
    Random rnd(77);
    GrowTree(t.levels, t.segments, rnd);
    return t;
}

Vec3 sub(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {double{a[0]} - b[0], double{a[1]} - b[1], double{a[2]} - b[2]};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double length(const Vec3& a) {
    return std::sqrt(dot(a, a));
}

// One triangle as a reader sees it: the picture's U right and V up (glTF's
// t runs down), and how its corners turn in the picture and in space.
struct TexturedTriangle {
    Vec3 normal{};       // by the winding
    Vec3 shading{};      // the corners' normals, summed
    double uv_area = 0;  // signed: > 0 when the picture reads unmirrored from the front
    double stretch = 0;  // length per unit U over length per unit V
    // Of the corners' tangent frames, summed (when the mesh has tangents):
    // the cosines between the tangent and the way U grows, and between
    // normal x tangent and the way V grows. A normal map reads right when
    // both are near 1.
    double tangent_u = 1;
    double bitangent_v = 1;
};

std::vector<TexturedTriangle> trianglesOf(const Glb& glb, int mesh) {
    const auto pos = glb.vec3(mesh, "POSITION");
    const auto nrm = glb.vec3(mesh, "NORMAL");
    const auto tex = glb.vec2(mesh, "TEXCOORD_0");
    const auto idx = glb.indices(mesh);
    const bool has_tangents = glb.primitive(mesh)["attributes"].contains("TANGENT");
    const auto tan = has_tangents ? glb.vec3(mesh, "TANGENT") : decltype(nrm){};
    std::vector<TexturedTriangle> out;
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        const uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
        TexturedTriangle tri;
        const Vec3 e1 = sub(pos[b], pos[a]);
        const Vec3 e2 = sub(pos[c], pos[a]);
        tri.normal = cross(e1, e2);
        for (const uint32_t k : {a, b, c})
            for (int i = 0; i < 3; ++i)
                tri.shading[static_cast<std::size_t>(i)] += nrm[k][static_cast<std::size_t>(i)];
        const double du1 = double{tex[b][0]} - tex[a][0], dv1 = -(double{tex[b][1]} - tex[a][1]);
        const double du2 = double{tex[c][0]} - tex[a][0], dv2 = -(double{tex[c][1]} - tex[a][1]);
        tri.uv_area = du1 * dv2 - du2 * dv1;
        // The surface's derivatives along U and V, from the two edges.
        if (tri.uv_area != 0) {
            Vec3 dpdu, dpdv;
            for (std::size_t i = 0; i < 3; ++i) {
                dpdu[i] = (e1[i] * dv2 - e2[i] * dv1) / tri.uv_area;
                dpdv[i] = (e2[i] * du1 - e1[i] * du2) / tri.uv_area;
            }
            tri.stretch = length(dpdu) / length(dpdv);
            if (has_tangents) {
                Vec3 tangent{}, normal{};
                for (const uint32_t k : {a, b, c})
                    for (std::size_t i = 0; i < 3; ++i) {
                        tangent[i] += tan[k][i];
                        normal[i] += nrm[k][i];
                    }
                const Vec3 bitangent = cross(normal, tangent);
                tri.tangent_u = dot(tangent, dpdu) / length(tangent) / length(dpdu);
                tri.bitangent_v = dot(bitangent, dpdv) / length(bitangent) / length(dpdv);
            }
        }
        out.push_back(tri);
    }
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class ModelTextureTest : public ::testing::Test {
  protected:
    std::string plant(ModelFormat format, const Tree& t, const std::string& name,
                      const PlantOptions& options = PlantOptions{}) {
        const std::string path = out_ / name;
        Random rnd(5);
        ExportModel(format, path, t.segments, t.levels, t.shapes, rnd, options);
        return readFile(path);
    }
    ScratchFolder out_;
};

// Every wood triangle shows the bark unmirrored from outside, the caps
// included: a strip that ran from the last
// corner of a ring back to U = 0 would show the picture squeezed and
// mirrored, and a cap sharing one point of the picture would have no area
// on it.
TEST_F(ModelTextureTest, EveryWoodTriangleShowsTheBarkUnmirroredWithSquareTexels) {
    const Glb glb(plant(ModelFormat::Glb, grownTree(), "tree.glb"));
    std::vector<double> stretch;
    int64_t checked = 0;
    for (const TexturedTriangle& t : trianglesOf(glb, 0)) {
        // A triangle with no area faces nowhere, and one folded against its
        // corners' normals (a fan across a noisy cap's dent, a quad twisted
        // at a sharp bend, the flat step between two rings of one place) is
        // the geometry's, whatever its picture does.
        if (length(t.normal) < 1e-10 ||
            dot(t.normal, t.shading) < 0.5 * length(t.normal) * length(t.shading))
            continue;
        ++checked;
        ASSERT_GT(t.uv_area, 0) << "a triangle with the bark mirrored or squeezed to nothing";
        stretch.push_back(t.stretch);
        // The normal map's frame runs with the picture (the caps' exactly,
        // the sides' as their rings turn along a bend).
        ASSERT_GT(t.tangent_u, 0.5);
        ASSERT_GT(t.bitangent_v, 0.5);
    }
    ASSERT_GT(checked, 1000);
    // Texels about square: the median near 1, and hardly any far off.
    EXPECT_NEAR(median(stretch), 1, 0.2);
    const auto far_off =
        std::count_if(stretch.begin(), stretch.end(), [](double s) { return s < 0.5 || s > 2; });
    EXPECT_LT(static_cast<double>(far_off), 0.05 * static_cast<double>(stretch.size()));
}

// The texture of one branch as woodTextureOf lays it out.
struct BranchTexture final : MeshVisitor {
    std::vector<WoodBranch> branches;
    void woodBranch(const WoodBranch& b) override { branches.push_back(b); }
    void leaf(std::span<const TPoint3D>) override {}
};

TEST_F(ModelTextureTest, RingsWrapTheBarkAWholeNumberOfTimesAndVFollowsTheLength) {
    const struct {
        const char* what;
        double radius;
        int8_t sides;
        int wraps;
    } cases[] = {
        {"twig", 0.01, 3, 1},  // thinner than the picture: once round
        {"branch", 0.1, 6, 1},
        {"trunk", 0.6, 10, 4},  // a girth of 3.7 wraps it four times
    };
    for (const auto& c : cases) {
        Tree t;
        t.levels = test::levelsOf({test::plainLevel(c.sides)});
        InitLeafShapes(t.shapes);
        t.segments = test::withStub({});
        for (int i = 0; i < 5; ++i)
            t.segments.append(
                test::segment({0, 0, 0.5 * i}, {0, 0, 0.5 * (i + 1)}, c.radius, 0, 2));
        MeshSource source(t.segments, t.levels, t.shapes, Random(1));
        BranchTexture seen;
        source.walk(kWoodCorners | kWoodFaces, seen);
        ASSERT_EQ(seen.branches.size(), 1u);
        WoodTexture tex;
        woodTextureOf(seen.branches[0], tex);
        EXPECT_EQ(tex.wraps, c.wraps) << c.what;
        ASSERT_EQ(tex.sides.size(), 5u * (c.sides + 1)) << c.what;
        const double girth = c.sides * 2 * c.radius * std::sin(3.141592653589793 / c.sides);
        for (int r = 0; r < 5; ++r) {
            // The seam column closes the ring at a whole U.
            EXPECT_EQ(tex.at(r, 0, c.sides).u, 0) << c.what;
            EXPECT_DOUBLE_EQ(tex.at(r, c.sides, c.sides).u, c.wraps) << c.what;
            for (int i = 1; i <= c.sides; ++i)
                EXPECT_GT(tex.at(r, i, c.sides).u, tex.at(r, i - 1, c.sides).u) << c.what;
            // V: a picture's height for every wrap's width along the branch.
            EXPECT_NEAR(tex.at(r, 0, c.sides).v, 0.5 * r * c.wraps / girth, 1e-9) << c.what;
        }
        // The caps have a point of the picture each, spread as the ring is.
        for (const auto* cap : {&tex.start_cap, &tex.end_cap}) {
            ASSERT_EQ(cap->size(), static_cast<std::size_t>(c.sides)) << c.what;
            for (const TexCoord& p : *cap)
                EXPECT_NEAR(std::hypot(p.u - 0.5, p.v - 0.5), c.radius * c.wraps / girth, 1e-9)
                    << c.what;
        }
    }
}

// A leaf's outline spans its picture: the box of the outline fills it from
// edge to edge and the leaf's base sits at the bottom centre, where the
// picture's stalk is, for every built-in shape and a user leaf.
TEST_F(ModelTextureTest, LeafOutlinesFillTheirPicture) {
    for (int8_t type = 0; type < kLeafTypeCount; ++type) {
        Tree t = grownTree(type);
        if (type == kUserLeaf) {
            TLeafShape& user = t.shapes[kUserLeaf];
            user.LastPoint = 4;
            const double xs[5] = {0, 0.3, 0.2, -0.25, -0.35};
            const double ys[5] = {0, 0.2, 0.9, 0.7, 0.3};
            for (std::size_t j = 0; j < 5; ++j) {
                user.X[j] = xs[j];
                user.Y[j] = ys[j];
            }
        }
        const TLeafShape& shape = t.shapes[static_cast<std::size_t>(type)];
        const Glb glb(plant(ModelFormat::Glb, t, "leaves.glb"));
        const auto tex = glb.vec2(1, "TEXCOORD_0");
        const std::size_t points = shape.LastPoint + 1u;
        ASSERT_EQ(tex.size() % points, 0u);
        float u_lo = 1, u_hi = 0, v_lo = 1, v_hi = 0;
        for (std::size_t j = 0; j < points; ++j) {
            const float u = tex[j][0], v = 1 - tex[j][1];
            u_lo = std::min(u_lo, u);
            u_hi = std::max(u_hi, u);
            v_lo = std::min(v_lo, v);
            v_hi = std::max(v_hi, v);
            // Every leaf has the same coordinates.
            for (std::size_t q = points + j; q < tex.size(); q += points)
                ASSERT_EQ(tex[q], tex[j]) << "type " << int{type};
            if (shape.X[j] == 0 && shape.Y[j] == 0) {
                EXPECT_FLOAT_EQ(u, 0.5f) << "type " << int{type} << ": the base off centre";
                EXPECT_FLOAT_EQ(v, 0) << "type " << int{type} << ": the base off the bottom";
            }
        }
        // The box is laid symmetric about the midrib, so the wider side
        // reaches its edge (-0.124 against 0.125 in the narrow shapes).
        EXPECT_GE(u_lo, 0) << "type " << int{type};
        EXPECT_LE(u_hi, 1) << "type " << int{type};
        EXPECT_TRUE(u_lo < 0.01f || u_hi > 0.99f) << "type " << int{type};
        EXPECT_FLOAT_EQ(v_lo, 0) << "type " << int{type};
        EXPECT_FLOAT_EQ(v_hi, 1) << "type " << int{type};
    }
}

// The leaves of a tree, as each writer gives them: one point list per leaf.
std::vector<std::vector<std::array<float, 3>>> glbLeaves(const Glb& glb, std::size_t points) {
    const auto pos = glb.vec3(1, "POSITION");
    std::vector<std::vector<std::array<float, 3>>> leaves;
    for (std::size_t q = 0; q + points <= pos.size(); q += points)
        leaves.emplace_back(pos.begin() + static_cast<std::ptrdiff_t>(q),
                            pos.begin() + static_cast<std::ptrdiff_t>(q + points));
    return leaves;
}

// A card is its leaf's box: four corners, two triangles, the picture's
// corners on them, in the plane of the outline it stands for and around it.
TEST_F(ModelTextureTest, CardsAreTheOutlinesBoxes) {
    const Tree t = grownTree(7);  // "4P asymetric"
    PlantOptions cards;
    cards.leaves = LeafForm::kCard;
    const Glb outline(plant(ModelFormat::Glb, t, "outline.glb"));
    const Glb card(plant(ModelFormat::Glb, t, "card.glb", cards));
    const auto outlines = glbLeaves(outline, 4);
    const auto quads = glbLeaves(card, 4);
    ASSERT_EQ(quads.size(), outlines.size());
    ASSERT_GT(quads.size(), 10u);
    EXPECT_EQ(card.indices(1).size(), 6 * quads.size());
    const auto tex = card.vec2(1, "TEXCOORD_0");
    const std::array<std::array<float, 2>, 4> corners{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    for (std::size_t j = 0; j < 4; ++j)
        EXPECT_EQ(tex[j], corners[j]);
    for (const TexturedTriangle& tri : trianglesOf(card, 1))
        EXPECT_GT(tri.uv_area * dot(tri.normal, tri.shading), 0) << "a card mirrored";
    for (std::size_t q = 0; q < quads.size(); ++q) {
        const auto& c = quads[q];
        const Vec3 n = cross(sub(c[1], c[0]), sub(c[3], c[0]));
        const Vec3 across = sub(c[1], c[0]);
        const Vec3 up = sub(c[3], c[0]);
        for (const auto& p : outlines[q]) {
            const Vec3 d = sub(p, c[0]);
            ASSERT_NEAR(dot(d, n) / length(n), 0, 1e-5) << "leaf " << q << " off its card";
            const double s = dot(d, across) / dot(across, across);
            const double r = dot(d, up) / dot(up, up);
            ASSERT_TRUE(s > -1e-4 && s < 1 + 1e-4 && r > -1e-4 && r < 1 + 1e-4)
                << "leaf " << q << " outside its card";
        }
    }
    // The cards are placed where the outlines are: the same draws.
    EXPECT_EQ(card.accessor(1, "POSITION")["count"], outline.accessor(1, "POSITION")["count"]);
}

// The model's pictures travel with it: inside the glb, and beside the OBJ
// file as its material file names them; the leaves are cut by alpha.
TEST_F(ModelTextureTest, PicturesGoWithTheModel) {
    const Tree t = grownTree();
    const Glb glb(plant(ModelFormat::Glb, t, "tree.glb"));
    ASSERT_EQ(glb.json["images"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(glb.json["images"][i]["mimeType"], "image/png");
        const std::string bytes = glb.image(i);
        const Picture p = decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), "the image");
        EXPECT_GT(p.width, 0);
    }
    const auto& bark = glb.json["materials"][0];
    EXPECT_EQ(bark["pbrMetallicRoughness"]["baseColorTexture"]["index"], 0);
    EXPECT_EQ(bark["normalTexture"]["index"], 1);
    const auto& leaf = glb.json["materials"][1];
    EXPECT_EQ(leaf["pbrMetallicRoughness"]["baseColorTexture"]["index"], 2);
    EXPECT_EQ(leaf["alphaMode"], "MASK");
    EXPECT_EQ(leaf["alphaCutoff"], 0.5);
    EXPECT_EQ(leaf["doubleSided"], true);
    // The bark tiles, the leaf stops at its edges.
    EXPECT_EQ(glb.json["samplers"][glb.json["textures"][0]["sampler"].get<int>()]["wrapS"], 10497);
    EXPECT_EQ(glb.json["samplers"][glb.json["textures"][2]["sampler"].get<int>()]["wrapS"], 33071);

    const std::string obj = plant(ModelFormat::Obj, t, "tree.obj");
    EXPECT_EQ(out_.files(), (std::vector<std::string>{"tree.glb", "tree.mtl", "tree.obj",
                                                      "tree_bark.png", "tree_bark_normal.png",
                                                      "tree_leaf.png", "tree_leaf_alpha.png"}));
    const std::string mtl = readFile(out_ / "tree.mtl");
    for (const char* line : {"map_Kd tree_bark.png\n", "norm tree_bark_normal.png\n",
                             "map_Kd tree_leaf.png\n", "map_d tree_leaf_alpha.png\n"})
        EXPECT_NE(mtl.find(line), std::string::npos) << line;
    // The same pictures in both.
    EXPECT_TRUE(readFile(out_ / "tree_bark.png") == glb.image(0));
    EXPECT_TRUE(readFile(out_ / "tree_leaf.png") == glb.image(2));
}

TEST_F(ModelTextureTest, TheUsersPicturesGoInAsTheyAre) {
    Picture tiny(2, 2);
    for (uint8_t& b : tiny.rgba)
        b = 200;
    const std::vector<uint8_t> png = encodePng(tiny);
    test::writeFile(out_ / "mine.png", std::string(png.begin(), png.end()));
    PlantOptions mine;
    mine.bark = readPngFile(out_ / "mine.png");
    mine.leaf = readPngFile(out_ / "mine.png");
    const Glb glb(plant(ModelFormat::Glb, grownTree(), "tree.glb", mine));
    // No normal map goes with a bark it was not made from.
    ASSERT_EQ(glb.json["images"].size(), 2u);
    EXPECT_FALSE(glb.json["materials"][0].contains("normalTexture"));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(glb.image(i) == std::string(png.begin(), png.end()));
}

// OBJ is +Y up: the model's (x, y, z) written (x, z - foot, -y), the lowest
// corner of the trunk's first ring on y = 0; --up z keeps the model's axes.
TEST_F(ModelTextureTest, ObjIsYUpWithTheTrunkOnTheGround) {
    Tree t = grownTree();
    // A trunk that leans: its first ring dips below its foot's centre.
    t.segments[1].EndPoint = {0.3, 0.1, 0.05};
    auto positions = [](const std::string& text) {
        std::vector<Vec3> v;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("v ", 0) == 0) {
                Vec3 p;
                std::istringstream(line.substr(2)) >> p[0] >> p[1] >> p[2];
                v.push_back(p);
            }
        return v;
    };
    PlantOptions z_up;
    z_up.up = ModelUp::kZ;
    const auto model = positions(plant(ModelFormat::Obj, t, "z.obj", z_up));
    const auto y_up = positions(plant(ModelFormat::Obj, t, "y.obj"));
    ASSERT_EQ(model.size(), y_up.size());
    const int sides = t.levels[0].DiameterCuts;
    double foot = model[0][2];
    for (int k = 1; k < sides; ++k)
        foot = std::min(foot, model[static_cast<std::size_t>(k)][2]);
    EXPECT_LT(foot, 0);
    double lowest_base = y_up[0][1];
    for (int k = 1; k < sides; ++k)
        lowest_base = std::min(lowest_base, y_up[static_cast<std::size_t>(k)][1]);
    EXPECT_EQ(lowest_base, 0);
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_NEAR(y_up[i][0], model[i][0], 1e-6);
        ASSERT_NEAR(y_up[i][1], model[i][2] - foot, 2e-6);
        ASSERT_NEAR(y_up[i][2], -model[i][1], 1e-6);
    }
    // The glb stands on the same ground.
    const Glb glb(plant(ModelFormat::Glb, t, "tree.glb"));
    const auto wood = glb.vec3(0, "POSITION");
    float glb_lowest = wood[0][1];
    for (int k = 1; k < sides; ++k)
        glb_lowest = std::min(glb_lowest, wood[static_cast<std::size_t>(k)][1]);
    EXPECT_EQ(glb_lowest, 0);
}

}  // namespace
}  // namespace vimble
