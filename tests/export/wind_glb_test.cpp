// The wind data of a planted glb file, read back as an engine would: the
// colour's channels and the pivots on every vertex of the wood and the
// leaves, of the full model and of every lighter level, the parent's pivot
// only for hierarchical wind, left out with no wind, laid out as asked and
// the same bytes on any number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/export_fixtures.h"
#include "export/formats/gltf_writer.h"
#include "export/glb_file.h"
#include "export/glb_levels.h"
#include "export/wind/wind_layout.h"

namespace vimble {
namespace {

using test::PlantableTree;

// Three levels, a trunk with twelve branches of twelve twigs, leaves on both.
PlantableTree windyTree() {
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(GeneratorSettings{}.Deviation);
    levels[0].ChildMin = levels[0].ChildMax = 12;
    levels[1].ChildMin = levels[1].ChildMax = 12;
    levels[1].LeafNumber = 2;
    levels[2].LeafNumber = 7;
    return test::grownFrom(std::move(levels), 11);
}

std::string plantGlb(const PlantableTree& t, const PlantOptions& options, unsigned workers = 4) {
    test::ScratchFolder folder;
    const std::string path = folder / "tree.glb";
    Random rnd(3);
    ExportGlb(path, t.segments, t.levels, t.shapes, rnd, options, workers);
    return test::readFile(path);
}

using Colour = std::array<uint8_t, 4>;

std::vector<Colour> colours(const test::Glb& glb, int mesh) {
    const nlohmann::json& a = glb.accessor(mesh, "COLOR_0");
    EXPECT_EQ(a["componentType"], 5121);
    EXPECT_EQ(a["type"], "VEC4");
    EXPECT_EQ(a.value("normalized", false), true);
    const nlohmann::json& view = glb.json["bufferViews"][a["bufferView"].get<int>()];
    std::vector<Colour> out(a["count"].get<std::size_t>());
    for (std::size_t i = 0; i < out.size(); ++i)
        std::memcpy(out[i].data(),
                    glb.bin.data() + view["byteOffset"].get<std::size_t>() +
                        a.value("byteOffset", 0) + i * view["byteStride"].get<std::size_t>(),
                    4);
    return out;
}

float distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

constexpr int kWood = 0;
constexpr int kLeaf = 1;

PlantOptions hierarchicalWind(int levels_of_detail = 1) {
    PlantOptions options;
    options.parent_pivots = true;
    options.levels_of_detail = levels_of_detail;
    return options;
}

TEST(WindGlb, WoodAndLeavesCarryTheirSwayPhaseAndPivots) {
    const PlantableTree t = windyTree();
    const test::Glb glb(plantGlb(t, hierarchicalWind()));
    ASSERT_EQ(glb.json["meshes"].size(), 2u);

    const auto wood = glb.vec3(kWood, "POSITION");
    const auto wood_colour = colours(glb, kWood);
    const auto wood_pivot = glb.vec3(kWood, "_PIVOT");
    const auto wood_parent = glb.vec3(kWood, "_PARENT_PIVOT");
    ASSERT_EQ(wood_colour.size(), wood.size());
    ASSERT_EQ(wood_pivot.size(), wood.size());
    ASSERT_EQ(wood_parent.size(), wood.size());

    // The trunk's foot holds still and turns about itself on the ground;
    // the thinnest tips sway fully. Wood has no flutter.
    const auto foot = std::min_element(wood.begin(), wood.end(),
                                       [](const auto& a, const auto& b) { return a[1] < b[1]; });
    const std::size_t f = static_cast<std::size_t>(foot - wood.begin());
    EXPECT_EQ(wood_colour[f][0], 0);
    EXPECT_NEAR(wood_pivot[f][1], 0.0f, 1e-5f);
    EXPECT_LT(distance(wood_pivot[f], wood_parent[f]), 1e-6f);
    uint8_t most_sway = 0;
    for (const Colour& c : wood_colour) {
        most_sway = std::max(most_sway, c[0]);
        EXPECT_EQ(c[3], 0);
    }
    EXPECT_EQ(most_sway, 255);

    // Every branch (its vertices share a pivot) has one phase and one depth,
    // and its pivot at its base: nearer its stillest vertex than its most
    // swaying one. Branches do not all share one phase.
    struct Branch {
        Colour first;
        std::size_t stillest, swayiest;
    };
    std::map<std::array<float, 3>, Branch> branches;
    for (std::size_t i = 0; i < wood.size(); ++i) {
        auto [it, fresh] = branches.try_emplace(wood_pivot[i], Branch{wood_colour[i], i, i});
        Branch& b = it->second;
        EXPECT_EQ(wood_colour[i][1], b.first[1]) << "a phase per branch";
        EXPECT_EQ(wood_colour[i][2], b.first[2]) << "a depth per branch";
        if (wood_colour[i][0] < wood_colour[b.stillest][0])
            b.stillest = i;
        if (wood_colour[i][0] > wood_colour[b.swayiest][0])
            b.swayiest = i;
    }
    EXPECT_GT(branches.size(), 100u);
    std::map<uint8_t, int> phases;
    for (const auto& [pivot, b] : branches) {
        ++phases[b.first[1]];
        EXPECT_LE(distance(pivot, wood[b.stillest]), distance(pivot, wood[b.swayiest]));
    }
    EXPECT_GT(phases.size(), branches.size() / 4);

    // Every leaf sways with its twig and flutters but at its stalk; its
    // corners share the pivot, its stalk on the twig.
    const auto leaf_colour = colours(glb, kLeaf);
    const auto leaf_pivot = glb.vec3(kLeaf, "_PIVOT");
    const auto leaf = glb.vec3(kLeaf, "POSITION");
    // Every leaf is a fan from its first point: the fans from vertex 0 tell
    // how many points a leaf has.
    const auto leaf_indices = glb.indices(kLeaf);
    std::size_t points = 2;
    for (std::size_t i = 0; i < leaf_indices.size() && leaf_indices[i] == 0; i += 3)
        ++points;
    ASSERT_GT(leaf.size(), 0u);
    ASSERT_EQ(leaf.size() % points, 0u);
    for (std::size_t q = 0; q < leaf.size(); q += points) {
        uint8_t most_flutter = 0;
        for (std::size_t j = q; j < q + points; ++j) {
            EXPECT_GT(leaf_colour[j][0], 0);
            EXPECT_EQ(leaf_colour[j][1], leaf_colour[q][1]);
            EXPECT_EQ(leaf_pivot[j], leaf_pivot[q]);
            most_flutter = std::max(most_flutter, leaf_colour[j][3]);
        }
        EXPECT_GT(most_flutter, 0);
        // The pivot is where the leaf grows: nearer its least fluttering corner
        // than its most fluttering one.
        std::size_t stalk = q, tip = q;
        for (std::size_t j = q; j < q + points; ++j) {
            if (leaf_colour[j][3] < leaf_colour[stalk][3])
                stalk = j;
            if (leaf_colour[j][3] > leaf_colour[tip][3])
                tip = j;
        }
        EXPECT_LT(distance(leaf_pivot[q], leaf[stalk]), distance(leaf_pivot[q], leaf[tip]));
    }
}

// None, the standard wind and the hierarchical: the same meshes, the
// standard wind's attributes the hierarchical's but for the parent's pivot.
TEST(WindGlb, WindChoicesLeaveTheSameMeshesWithMoreOrFewerAttributes) {
    const PlantableTree t = windyTree();
    PlantOptions none;
    none.wind.reset();
    none.levels_of_detail = 2;
    PlantOptions standard;
    standard.levels_of_detail = 2;
    const test::Glb plain(plantGlb(t, none));
    const test::Glb windy(plantGlb(t, standard));
    const test::Glb hierarchical(plantGlb(t, hierarchicalWind(2)));
    ASSERT_EQ(plain.json["meshes"].size(), 4u);
    for (const test::Glb* glb : {&windy, &hierarchical})
        ASSERT_EQ(glb->json["meshes"].size(), plain.json["meshes"].size());
    for (int m = 0; m < static_cast<int>(plain.json["meshes"].size()); ++m) {
        const struct {
            const test::Glb& glb;
            std::array<bool, 3> has;  // COLOR_0, _PIVOT, _PARENT_PIVOT
        } files[] = {{plain, {false, false, false}},
                     {windy, {true, true, false}},
                     {hierarchical, {true, true, true}}};
        for (const auto& f : files) {
            const nlohmann::json& attributes = f.glb.primitive(m)["attributes"];
            std::size_t i = 0;
            for (const char* name : {"COLOR_0", "_PIVOT", "_PARENT_PIVOT"})
                EXPECT_EQ(attributes.contains(name), f.has[i++]) << name << " of mesh " << m;
            EXPECT_EQ(f.glb.vec3(m, "POSITION"), plain.vec3(m, "POSITION"));
            EXPECT_EQ(f.glb.indices(m), plain.indices(m));
        }
        EXPECT_EQ(colours(windy, m), colours(hierarchical, m));
        EXPECT_EQ(windy.vec3(m, "_PIVOT"), hierarchical.vec3(m, "_PIVOT"));
    }
}

TEST(WindGlb, LayoutsRemapTheColourAndThreadsChangeNoByte) {
    const PlantableTree t = windyTree();
    const std::string standard = plantGlb(t, PlantOptions{}, 4);
    EXPECT_TRUE(standard == plantGlb(t, PlantOptions{}, 1));
    PlantOptions remapped;
    remapped.wind = WindLayout::kFlutterSwayPhase;
    const test::Glb a(standard);
    const test::Glb b(plantGlb(t, remapped));
    for (int m : {kWood, kLeaf}) {
        const auto from = colours(a, m);
        const auto to = colours(b, m);
        ASSERT_EQ(from.size(), to.size());
        for (std::size_t i = 0; i < from.size(); ++i)
            EXPECT_EQ(to[i], (Colour{from[i][3], from[i][0], from[i][1], 255})) << i;
        EXPECT_EQ(a.vec3(m, "_PIVOT"), b.vec3(m, "_PIVOT"));
    }
}

// The wind of one level's wood and leaves, as read back.
struct LevelWind {
    std::vector<std::array<float, 3>> wood, wood_pivot, wood_parent;
    std::vector<Colour> wood_colour;
    std::vector<std::array<float, 3>> leaf, leaf_pivot, leaf_parent;
    std::vector<Colour> leaf_colour;
    std::vector<std::vector<std::size_t>> leaves;  // the corners of each leaf
};

LevelWind levelWind(const test::Glb& glb, const test::GlbLevel& level) {
    LevelWind w;
    if (level.wood >= 0) {
        w.wood = glb.vec3(level.wood, "POSITION");
        w.wood_pivot = glb.vec3(level.wood, "_PIVOT");
        w.wood_parent = glb.vec3(level.wood, "_PARENT_PIVOT");
        w.wood_colour = colours(glb, level.wood);
    }
    if (level.leaf >= 0) {
        w.leaf = glb.vec3(level.leaf, "POSITION");
        w.leaf_pivot = glb.vec3(level.leaf, "_PIVOT");
        w.leaf_parent = glb.vec3(level.leaf, "_PARENT_PIVOT");
        w.leaf_colour = colours(glb, level.leaf);
        // The lighter levels' corners are in the order the triangles use
        // them: a leaf is the corners its triangles join.
        std::vector<std::size_t> root(w.leaf.size());
        for (std::size_t i = 0; i < root.size(); ++i)
            root[i] = i;
        auto find = [&root](std::size_t i) {
            while (root[i] != i)
                i = root[i] = root[root[i]];
            return i;
        };
        const auto indices = glb.indices(level.leaf);
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
            for (std::size_t k = 1; k < 3; ++k)
                root[find(indices[i + k])] = find(indices[i]);
        std::map<std::size_t, std::vector<std::size_t>> leaves;
        for (std::size_t i = 0; i < root.size(); ++i)
            leaves[find(i)].push_back(i);
        for (auto& [r, corners] : leaves)
            w.leaves.push_back(std::move(corners));
    }
    return w;
}

// Every lighter level sways as the full model does: the trunk's foot holds
// still; every branch a level keeps has the full model's phase, depth and
// pivots, its pivot at its base, and its rings about the sway of the full
// model's rings near them; the tips still sway far; every leaf sways with
// the phase of one of the full model's twigs and flutters. The same bytes
// on any number of threads, which make the levels side by side.
TEST(WindGlb, LighterLevelsSwayAsTheFullModel) {
    const PlantableTree t = windyTree();
    const std::string bytes = plantGlb(t, hierarchicalWind(4), 4);
    EXPECT_TRUE(bytes == plantGlb(t, hierarchicalWind(4), 1));
    const test::Glb glb(bytes);
    const std::vector<test::GlbLevel> levels = test::glbLevels(glb);
    ASSERT_EQ(levels.size(), 4u);

    // The full model's branches by their pivots, each with its vertices.
    const LevelWind full = levelWind(glb, levels[0]);
    std::map<std::array<float, 3>, std::vector<std::size_t>> branches;
    for (std::size_t i = 0; i < full.wood.size(); ++i)
        branches[full.wood_pivot[i]].push_back(i);
    // The twigs that carry leaves: each one's phase and pivot.
    std::set<std::pair<uint8_t, std::array<float, 3>>> twigs;
    for (std::size_t i = 0; i < full.leaf.size(); ++i)
        twigs.insert({full.leaf_colour[i][1], full.leaf_parent[i]});
    uint8_t full_most_sway = 0;
    for (const Colour& c : full.wood_colour)
        full_most_sway = std::max(full_most_sway, c[0]);

    // A lighter ring lies where a full ring of its branch does, and sways as
    // it does but for rounding; the lighter the level, the more of the
    // thinnest twigs it folds, whose tips sway most.
    constexpr int kSwayRounding = 2;
    const struct {
        int level;
        double tip_share;  // of the full model's most sway, at least
    } cases[] = {{1, 0.95}, {2, 0.9}, {3, 0.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(levels[static_cast<std::size_t>(c.level)].name);
        const LevelWind w = levelWind(glb, levels[static_cast<std::size_t>(c.level)]);
        ASSERT_FALSE(w.wood.empty());
        ASSERT_FALSE(w.leaf.empty());

        const auto foot = std::min_element(
            w.wood.begin(), w.wood.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
        const auto f = static_cast<std::size_t>(foot - w.wood.begin());
        EXPECT_EQ(w.wood_colour[f][0], 0);
        EXPECT_NEAR(w.wood_pivot[f][1], 0.0f, 1e-5f);

        struct Kept {
            std::size_t stillest, swayiest;
        };
        std::map<std::array<float, 3>, Kept> kept;
        uint8_t most_sway = 0;
        for (std::size_t i = 0; i < w.wood.size(); ++i) {
            const auto branch = branches.find(w.wood_pivot[i]);
            ASSERT_NE(branch, branches.end()) << "a pivot the full model has not, vertex " << i;
            const std::size_t own = branch->second.front();
            EXPECT_EQ(w.wood_colour[i][1], full.wood_colour[own][1]) << "the branch's phase";
            EXPECT_EQ(w.wood_colour[i][2], full.wood_colour[own][2]) << "the branch's depth";
            EXPECT_EQ(w.wood_parent[i], full.wood_parent[own]) << "the parent's pivot";
            std::size_t nearest = own;
            for (const std::size_t j : branch->second)
                if (distance(full.wood[j], w.wood[i]) < distance(full.wood[nearest], w.wood[i]))
                    nearest = j;
            EXPECT_LE(std::abs(w.wood_colour[i][0] - full.wood_colour[nearest][0]), kSwayRounding)
                << "vertex " << i;
            auto [at, fresh] = kept.try_emplace(w.wood_pivot[i], Kept{i, i});
            if (w.wood_colour[i][0] < w.wood_colour[at->second.stillest][0])
                at->second.stillest = i;
            if (w.wood_colour[i][0] > w.wood_colour[at->second.swayiest][0])
                at->second.swayiest = i;
            most_sway = std::max(most_sway, w.wood_colour[i][0]);
        }
        for (const auto& [pivot, b] : kept)
            EXPECT_LE(distance(pivot, w.wood[b.stillest]), distance(pivot, w.wood[b.swayiest]));
        EXPECT_GE(most_sway, c.tip_share * full_most_sway);

        for (const std::vector<std::size_t>& corners : w.leaves) {
            ASSERT_GE(corners.size(), 3u);
            const std::size_t q = corners.front();
            uint8_t most_flutter = 0;
            for (const std::size_t j : corners) {
                EXPECT_GT(w.leaf_colour[j][0], 0);
                EXPECT_EQ(w.leaf_colour[j][1], w.leaf_colour[q][1]);
                EXPECT_EQ(w.leaf_pivot[j], w.leaf_pivot[q]);
                most_flutter = std::max(most_flutter, w.leaf_colour[j][3]);
            }
            EXPECT_GT(most_flutter, 0);
            EXPECT_TRUE(twigs.contains({w.leaf_colour[q][1], w.leaf_parent[q]}))
                << "the phase and pivot of no twig, leaf at " << q;
        }
    }
}

}  // namespace
}  // namespace vimble
