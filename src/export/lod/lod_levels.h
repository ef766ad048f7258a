#pragma once
// The levels of detail a plant can write: level 0 is the tree as every plant
// meshes it, each further level a lighter mesh of the same skeleton for
// viewing from further away. What each level may cost, when a reader should
// switch to it, and what its nodes and objects are called.
//
// Every level is named "Tree_LOD<k>", the suffix by which game engines group
// the levels of one object. The prefix is the tree's root name rather than
// the file's, so that the bytes of a plant do not depend on what the file
// is called and no name needs quoting in any format.

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

namespace vimble {

inline constexpr int kMaxLevelsOfDetail = 4;

// The most triangles level k may have, as a share of level 0's.
inline constexpr std::array<double, kMaxLevelsOfDetail> kLevelTriangleShare{1.0, 0.5, 0.2, 0.05};

// The size in pixels (of a screen 1,000 pixels high) the tree has when a
// reader switches from level k - 1 to level k: level k is made so that its
// errors stay below about a pixel up to that size. Level 0 is shown at any
// size above level 1's.
inline constexpr std::array<double, kMaxLevelsOfDetail> kLevelLargestPixels{0, 500, 250, 100};

// The screen coverage (of the screen's height) above which level k is
// shown, as the hints of MSFT_lod readers take them: level 0 above a half,
// level 1 down to a quarter and so on. The last level of a file is shown
// down to kLastLevelCoverage and nothing below it.
inline constexpr std::array<double, kMaxLevelsOfDetail> kLevelScreenCoverage{0.5, 0.25, 0.1, 0.04};
inline constexpr double kLastLevelCoverage = 0.01;

// An impostor, the billboard level after the meshes, takes over below this
// coverage at the latest (its pictures show the tree a tenth of the
// screen's height large as well as its meshes do) and is shown down to
// kLastLevelCoverage.
inline constexpr double kImpostorCoverage = 0.1;

// The coverage above which level `level` of a file of `level_count`
// levels of meshes is shown, with or without an impostor after them; the
// impostor's is level `level_count`.
inline double levelScreenCoverage(int level, int level_count, bool impostor = false) {
    assert(level >= 0 && level_count <= kMaxLevelsOfDetail &&
           level < level_count + (impostor ? 1 : 0));
    if (level + 1 < level_count)
        return kLevelScreenCoverage[static_cast<std::size_t>(level)];
    if (!impostor || level == level_count)
        return kLastLevelCoverage;
    return std::min(kLevelScreenCoverage[static_cast<std::size_t>(level)], kImpostorCoverage);
}

// "Tree_LOD0" ...
inline std::string levelNodeName(int level) {
    return "Tree_LOD" + std::to_string(level);
}

// The sum of the shares of `level_count` levels: how much larger a model of
// that many levels can be than one of level 0 alone.
inline double levelsSizeFactor(int level_count) {
    assert(level_count >= 1 && level_count <= kMaxLevelsOfDetail);
    double factor = 0;
    for (int k = 0; k < level_count; ++k)
        factor += kLevelTriangleShare[static_cast<std::size_t>(k)];
    return factor;
}

}  // namespace vimble
