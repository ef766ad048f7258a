// The lighter levels of detail of grown trees, as the glb file carries
// them: each keeps to its share of the full model's triangles, keeps the
// full model's box and outline as a reader draws them at the size the
// level is shown at, and faces out with the bark unmirrored; and they are
// the same on any number of threads.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "export/export_fixtures.h"
#include "export/export_model.h"
#include "export/glb_levels.h"
#include "export/lod/level_of_detail.h"
#include "export/lod/lod_levels.h"
#include "export/lod/lod_skeleton.h"
#include "grow/growth.h"
#include "tree/profile.h"

namespace vimble {
namespace {

using test::Glb;
using test::GlbLevel;
using test::readFile;
using test::ScratchFolder;

// A trunk with three levels of branches leaving it at about 70 degrees,
// tapering as real ones do, and leaves of `leaf_type` on the twigs (none
// for -1), grown from a fixed seed.
test::PlantableTree grownTree(int8_t leaf_type) {
    LevelList levels;
    const int16_t children[] = {7, 5, 4, 0};
    for (int i = 0; i < 4; ++i) {
        levels.AddLevel(GeneratorSettings{}.Deviation);
        TLevel& lv = levels[i];
        lv.ChildMin = lv.ChildMax = children[i];
        lv.DiameterCuts = static_cast<int8_t>(10 - 2 * i);
        for (int cell = 0; cell < kProfileCells; ++cell)
            lv.DiameterProfile.values[static_cast<std::size_t>(cell)] =
                static_cast<uint8_t>(200 - 6 * cell / 5);
        if (i > 0) {
            ConstProfile(lv.StartAngleProfile, 140);
            ConstProfile(lv.LengthProfile, 200);
            lv.Length = 5.0 / (i + 1);
            lv.MaxDiameter = 50;
        }
    }
    levels[0].MaxDiameter = 0.3;
    if (leaf_type >= 0) {
        levels[3].LeafNumber = 24;
        levels[3].LeafSize = 0.25;
        levels[0].LeafType = leaf_type;
    }
    return test::grownFrom(levels, 77);
}

std::string plant(const ScratchFolder& folder, const test::PlantableTree& t,
                  const std::string& name, int levels_of_detail, LeafForm leaves,
                  unsigned workers = kMachineWorkers) {
    PlantOptions options;
    options.levels_of_detail = levels_of_detail;
    options.leaves = leaves;
    Random rnd(5);
    ExportModel(*ModelFormatOf(name), folder / name, t.segments, t.levels, t.shapes, rnd, options,
                workers);
    return readFile(folder / name);
}

struct Variant {
    const char* what;
    int8_t leaf_type;
    LeafForm leaves;
};

constexpr Variant kVariants[] = {
    {"four-point outlines", 4, LeafForm::kOutline},
    {"cards", 4, LeafForm::kCard},
    {"three-point outlines", 1, LeafForm::kOutline},
    {"no leaves", -1, LeafForm::kOutline},
};

TEST(LevelOfDetail, EveryLevelKeepsToItsShareOfTheFullModelsTriangles) {
    ScratchFolder folder;
    for (const Variant& v : kVariants) {
        const test::PlantableTree t = grownTree(v.leaf_type);
        const Glb glb(plant(folder, t, "tree.glb", kMaxLevelsOfDetail, v.leaves));
        const std::vector<GlbLevel> levels = test::glbLevels(glb);
        ASSERT_EQ(levels.size(), static_cast<std::size_t>(kMaxLevelsOfDetail)) << v.what;
        // The count the levels are measured against is the file's own.
        const LodSkeleton skeleton =
            buildLodSkeleton(t.segments, t.levels, t.shapes, Random(5), v.leaves);
        const int64_t full = test::levelTriangles(glb, levels[0]);
        EXPECT_EQ(fullModelTriangles(skeleton), full) << v.what;
        int64_t before = full;
        for (std::size_t k = 1; k < levels.size(); ++k) {
            const int64_t triangles = test::levelTriangles(glb, levels[k]);
            EXPECT_LE(static_cast<double>(triangles),
                      kLevelTriangleShare[k] * static_cast<double>(full))
                << v.what << ", level " << k;
            EXPECT_LT(triangles, before) << v.what << ", level " << k;
            EXPECT_GE(levels[k].wood, 0) << v.what << ", level " << k;
            EXPECT_EQ(levels[k].leaf >= 0, v.leaf_type >= 0) << v.what << ", level " << k;
            before = triangles;
        }
    }
}

// Drawn from the front, the side, at a slant and from above at the size it
// is shown at, each level covers about what the full model covers, pixel by
// pixel, its leaves cut by their picture; and its box is the full model's.
TEST(LevelOfDetail, EveryLevelKeepsTheFullModelsBoxAndOutline) {
    const auto& bounds = test::kOutlineBounds;
    ScratchFolder folder;
    for (const Variant& v : kVariants) {
        const Glb glb(plant(folder, grownTree(v.leaf_type), "tree.glb", 4, v.leaves));
        const std::vector<GlbLevel> levels = test::glbLevels(glb);
        const Picture leaf = test::leafPicture(glb);
        const std::array<float, 6> box = test::levelBox(glb, levels[0]);
        const float size = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
        const test::Point3 centre{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2,
                                  (box[2] + box[5]) / 2};
        for (std::size_t k = 1; k < levels.size(); ++k) {
            const std::array<float, 6> level_box = test::levelBox(glb, levels[k]);
            for (std::size_t i = 0; i < 6; ++i)
                EXPECT_LE(std::fabs(level_box[i] - box[i]), bounds[k].box * size)
                    << v.what << ", level " << k << ", side " << i;
            for (const test::Point3 direction :
                 {test::Point3{0, 0, -1}, {1, 0, 0}, {0.7f, -0.3f, 0.6f}, {0, -1, 0}}) {
                const test::View view{direction, centre, 1.05f * size,
                                      static_cast<int>(kLevelLargestPixels[k]), 2};
                const test::OutlineMatch match =
                    test::compareOutlines(test::levelOutline(glb, levels[k], view, leaf),
                                          test::levelOutline(glb, levels[0], view, leaf));
                EXPECT_GE(match.coverage, bounds[k].least) << v.what << ", level " << k;
                EXPECT_LE(match.coverage, bounds[k].most) << v.what << ", level " << k;
                EXPECT_LE(match.mismatch, bounds[k].differing) << v.what << ", level " << k;
            }
        }
    }
}

// Every lighter wood triangle looks out of its tube as its corners' normals
// do, and shows the bark unmirrored with its normal map's frame along it.
TEST(LevelOfDetail, LighterWoodFacesOutWithTheBarkUnmirrored) {
    ScratchFolder folder;
    const Glb glb(plant(folder, grownTree(4), "tree.glb", 4, LeafForm::kOutline));
    const std::vector<GlbLevel> levels = test::glbLevels(glb);
    for (std::size_t k = 1; k < levels.size(); ++k) {
        const int mesh = levels[k].wood;
        const auto pos = glb.vec3(mesh, "POSITION");
        const auto nrm = glb.vec3(mesh, "NORMAL");
        const auto tan = glb.vec3(mesh, "TANGENT");
        const auto tex = glb.vec2(mesh, "TEXCOORD_0");
        const auto idx = glb.indices(mesh);
        int64_t facing = 0, unmirrored = 0;
        for (std::size_t t = 0; t < idx.size(); t += 3) {
            auto edge = [&](uint32_t to) {
                return std::array<double, 3>{double{pos[to][0]} - pos[idx[t]][0],
                                             double{pos[to][1]} - pos[idx[t]][1],
                                             double{pos[to][2]} - pos[idx[t]][2]};
            };
            const auto e1 = edge(idx[t + 1]), e2 = edge(idx[t + 2]);
            const std::array<double, 3> n{e1[1] * e2[2] - e1[2] * e2[1],
                                          e1[2] * e2[0] - e1[0] * e2[2],
                                          e1[0] * e2[1] - e1[1] * e2[0]};
            double shade = 0, along_u = 0;
            // The surface's way along U from the two edges and their texels
            // (glTF's V runs down the picture).
            const double du1 = double{tex[idx[t + 1]][0]} - tex[idx[t]][0];
            const double dv1 = -(double{tex[idx[t + 1]][1]} - tex[idx[t]][1]);
            const double du2 = double{tex[idx[t + 2]][0]} - tex[idx[t]][0];
            const double dv2 = -(double{tex[idx[t + 2]][1]} - tex[idx[t]][1]);
            const double uv_area = du1 * dv2 - du2 * dv1;
            for (std::size_t i = 0; i < 3; ++i) {
                shade += n[i] * nrm[idx[t]][i];
                along_u += (e1[i] * dv2 - e2[i] * dv1) * tan[idx[t]][i];
            }
            facing += shade > 0;
            unmirrored += uv_area > 0 && along_u / uv_area > 0;
        }
        const auto triangles = static_cast<int64_t>(idx.size() / 3);
        ASSERT_GT(triangles, 0) << "level " << k;
        // A twisted quad at a sharp bend may fold against its corners.
        EXPECT_GE(facing, triangles * 99 / 100) << "level " << k;
        EXPECT_GE(unmirrored, triangles * 99 / 100) << "level " << k;
    }
}

TEST(LevelOfDetail, TheLevelsAreTheSameOnAnyNumberOfThreads) {
    ScratchFolder folder;
    const test::PlantableTree t = grownTree(4);
    for (const char* name : {"tree.glb", "tree.obj"}) {
        const std::string one = plant(folder, t, name, 4, LeafForm::kCard, kCallerThreadOnly);
        EXPECT_EQ(plant(folder, t, name, 4, LeafForm::kCard, 4), one) << name;
        EXPECT_EQ(plant(folder, t, name, 4, LeafForm::kCard, kMachineWorkers), one) << name;
    }
}

}  // namespace
}  // namespace vimble
