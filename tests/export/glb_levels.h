#pragma once
// The levels of detail of a planted glb file as a reader that follows
// MSFT_lod finds them: the full model's node and the lighter levels' nodes
// it names, each with the meshes of its "Wood" and "Leaf" nodes; and their
// triangles, ready to be drawn by the test's rasteriser with the leaf
// picture's alpha.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/glb_file.h"
#include "export/pictures/png_file.h"
#include "export/silhouette_raster.h"

namespace vimble::test {

struct GlbLevel {
    std::string name;  // the level's node
    int wood = -1;     // mesh indices, -1 for none; an impostor's quads are its "wood"
    int leaf = -1;
};

inline GlbLevel levelOfNode(const Glb& glb, int node) {
    const nlohmann::json& n = glb.json["nodes"][node];
    GlbLevel level{n["name"].get<std::string>()};
    for (const auto& child : n.value("children", nlohmann::json::array())) {
        const nlohmann::json& c = glb.json["nodes"][child.get<int>()];
        if (!c.contains("mesh"))
            continue;
        (c["name"] == "Leaf" ? level.leaf : level.wood) = c["mesh"].get<int>();
    }
    return level;
}

// The full model's level, then the lighter ones in the order MSFT_lod
// names them. A file of one level has the root's own Wood and Leaf.
inline std::vector<GlbLevel> glbLevels(const Glb& glb) {
    const nlohmann::json& root = glb.json["nodes"][0];
    const int first = root["children"][0].get<int>();
    const nlohmann::json& full = glb.json["nodes"][first];
    if (!full.contains("extensions"))
        return {levelOfNode(glb, 0)};
    std::vector<GlbLevel> levels{levelOfNode(glb, first)};
    for (const auto& id : full["extensions"]["MSFT_lod"]["ids"])
        levels.push_back(levelOfNode(glb, id.get<int>()));
    return levels;
}

inline int64_t meshTriangles(const Glb& glb, int mesh) {
    return mesh < 0 ? 0 : glb.accessor(mesh, nullptr)["count"].get<int64_t>() / 3;
}

inline int64_t levelTriangles(const Glb& glb, const GlbLevel& level) {
    return meshTriangles(glb, level.wood) + meshTriangles(glb, level.leaf);
}

// The leaf picture of the file, decoded; empty when it has none.
inline Picture leafPicture(const Glb& glb) {
    const nlohmann::json& images = glb.json.value("images", nlohmann::json::array());
    for (std::size_t i = 0; i < images.size(); ++i)
        if (images[i]["name"] == "Leaf") {
            const std::string png = glb.image(static_cast<int>(i));
            return decodePng(std::vector<uint8_t>(png.begin(), png.end()), "the leaf picture");
        }
    return {};
}

inline Triangles meshTrianglesToDraw(const Glb& glb, int mesh, const Picture* alpha) {
    Triangles t;
    t.positions = glb.vec3(mesh, "POSITION");
    t.uv = glb.vec2(mesh, "TEXCOORD_0");
    t.indices = glb.indices(mesh);
    t.alpha = alpha;
    return t;
}

// The coverage of every pixel of `view` by a level, its leaves cut by the
// alpha of `leaf` (when it has pixels).
inline std::vector<float> levelOutline(const Glb& glb, const GlbLevel& level, const View& view,
                                       const Picture& leaf) {
    SampleMask mask(view);
    if (level.wood >= 0)
        mask.draw(meshTrianglesToDraw(glb, level.wood, nullptr));
    if (level.leaf >= 0)
        mask.draw(meshTrianglesToDraw(glb, level.leaf, leaf.width > 0 ? &leaf : nullptr));
    return mask.pixels();
}

// What each level keeps of the full model's outline, drawn at the size it
// is shown at (kLevelLargestPixels): the least and most share of the full
// model's coverage, the most of it in pixels that differ, and how far a
// side of its box may move, in shares of the tree's size. Level 0 is the
// full model itself.
struct OutlineBounds {
    double least, most, differing, box;
};
inline constexpr OutlineBounds kOutlineBounds[] = {
    {1, 1, 0, 0}, {0.85, 1.1, 0.25, 0.06}, {0.8, 1.2, 0.75, 0.1}, {0.7, 1.4, 1.0, 0.12}};

// The box of a level's points: min then max.
inline std::array<float, 6> levelBox(const Glb& glb, const GlbLevel& level) {
    std::array<float, 6> box{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (const int mesh : {level.wood, level.leaf}) {
        if (mesh < 0)
            continue;
        const nlohmann::json& a = glb.accessor(mesh, "POSITION");
        for (std::size_t i = 0; i < 3; ++i) {
            box[i] = std::min(box[i], a["min"][i].get<float>());
            box[3 + i] = std::max(box[3 + i], a["max"][i].get<float>());
        }
    }
    return box;
}

}  // namespace vimble::test
