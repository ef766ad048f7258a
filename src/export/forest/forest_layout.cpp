/*
 * Deals the trees of a forest out over random points that keep the spacing. layOutForest asks
 * poissonDisc for as many points as there are trees and throws if the area yields fewer, with
 * metresText wording the lengths. Each tree then takes the next point, a variant, a turn and a
 * scale, and the list is sorted by species and variant.
 */
#include "export/forest/forest_layout.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <numbers>
#include <numeric>
#include <string>

#include "export/forest/poisson_disc.h"
#include "tree/error.h"

namespace vimble::forest {

std::string metresText(double metres) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", metres);
    std::string s = text;
    // Zeros go first, then a bare point: "12.50" becomes "12.5" and "10.00" becomes "10". The
    // point stops the loop, so the zero of 10 stays.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

std::vector<ForestTree> layOutForest(const ForestPlan& plan, Random& rnd) {
    assert(plan.counts.size() == plan.variants.size() && !plan.counts.empty());
    const int64_t total = std::accumulate(plan.counts.begin(), plan.counts.end(), int64_t{0});
    const std::vector<GroundPoint> points =
        poissonDisc(plan.width, plan.depth, plan.spacing, total, rnd);
    if (static_cast<int64_t>(points.size()) < total)
        throw Error("the area of " + metresText(plan.width) + " x " + metresText(plan.depth) +
                    " m has room for about " + std::to_string(points.size()) +
                    (points.size() == 1 ? " tree " : " trees ") + metresText(plan.spacing) +
                    " m apart, not " + std::to_string(total) +
                    ": plant fewer, in a larger area or closer together");
    // The points come in random order, so the species take them in turn.
    std::vector<ForestTree> trees;
    trees.reserve(static_cast<std::size_t>(total));
    std::size_t next_point = 0;
    for (std::size_t s = 0; s < plan.counts.size(); ++s) {
        assert(plan.counts[s] >= 1 && plan.variants[s] >= 1 && plan.variants[s] <= plan.counts[s]);
        for (int64_t i = 0; i < plan.counts[s]; ++i) {
            ForestTree tree;
            tree.species = static_cast<int>(s);
            // Dealt in rotation: 7 trees of 3 variants give 3, 2 and 2, and with no more variants
            // than trees each gets at least one.
            tree.variant = static_cast<int>(i % plan.variants[s]);
            tree.x = points[next_point].x;
            tree.z = points[next_point].z;
            ++next_point;
            // Turn is drawn before scale; swapping the two would change every forest of a given
            // seed.
            tree.turn = 2 * std::numbers::pi * rnd.next();
            tree.scale = kMinTreeScale + (kMaxTreeScale - kMinTreeScale) * rnd.next();
            trees.push_back(tree);
        }
    }
    // Stable, so trees of the same variant keep the order in which they were drawn.
    std::stable_sort(trees.begin(), trees.end(), [](const ForestTree& a, const ForestTree& b) {
        return a.species != b.species ? a.species < b.species : a.variant < b.variant;
    });
    return trees;
}

}  // namespace vimble::forest
