// The wind data of a planted glb file, read back as an engine would: the
// colour's channels and the pivots on every vertex of the wood and the
// leaves, left out with no wind, laid out as asked and the same bytes on any
// number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/export_fixtures.h"
#include "export/formats/gltf_writer.h"
#include "export/glb_file.h"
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

TEST(WindGlb, WoodAndLeavesCarryTheirSwayPhaseAndPivots) {
    const PlantableTree t = windyTree();
    const test::Glb glb(plantGlb(t, PlantOptions{}));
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

TEST(WindGlb, NoWindLeavesTheSameMeshesWithoutTheAttributes) {
    const PlantableTree t = windyTree();
    PlantOptions none;
    none.wind.reset();
    none.levels_of_detail = 2;
    PlantOptions with_wind;
    with_wind.levels_of_detail = 2;
    const test::Glb plain(plantGlb(t, none));
    const test::Glb windy(plantGlb(t, with_wind));
    ASSERT_EQ(plain.json["meshes"].size(), windy.json["meshes"].size());
    for (int m = 0; m < static_cast<int>(plain.json["meshes"].size()); ++m) {
        const nlohmann::json& attributes = plain.primitive(m)["attributes"];
        for (const char* name : {"COLOR_0", "_PIVOT", "_PARENT_PIVOT"}) {
            EXPECT_FALSE(attributes.contains(name)) << name;
            EXPECT_TRUE(windy.primitive(m)["attributes"].contains(name)) << name;
        }
        EXPECT_EQ(plain.vec3(m, "POSITION"), windy.vec3(m, "POSITION"));
        EXPECT_EQ(plain.indices(m), windy.indices(m));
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

}  // namespace
}  // namespace vimble
