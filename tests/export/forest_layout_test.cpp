// Where a forest's trees stand: inside the area, no two trunks closer than
// the spacing, every species as many trees as asked and its variants dealt
// evenly; and when the area is too small, an honest count of what fits.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "export/forest/forest_layout.h"
#include "export/forest/poisson_disc.h"
#include "tree/error.h"
#include "tree/random.h"

namespace vimble::forest {
namespace {

// The closest two trunks, by brute force.
double closestPair(const std::vector<ForestTree>& trees) {
    double closest = INFINITY;
    for (std::size_t i = 0; i < trees.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            closest =
                std::min(closest, std::hypot(trees[i].x - trees[j].x, trees[i].z - trees[j].z));
    return closest;
}

TEST(ForestLayout, KeepsSpacingBoundsCountsAndVariants) {
    const struct {
        const char* what;
        ForestPlan plan;
    } cases[] = {
        // Far fewer trees than fit: thrown dart by dart.
        {"sparse", {{40, 25}, {3, 3}, 300, 200, 5}},
        // Close to the most that fit: grown outward until the area is full.
        {"dense", {{250, 150, 50}, {3, 2, 1}, 100, 80, 3.2}},
        // A strip narrower than the spacing: trees in one row.
        {"strip", {{25}, {3}, 200, 1, 5}},
        // A species of fewer trees than variants has one tree a variant.
        {"few", {{2, 1}, {2, 1}, 10, 10, 2}},
    };
    for (const auto& c : cases) {
        Random rnd(11);
        const std::vector<ForestTree> trees = layOutForest(c.plan, rnd);
        std::map<int, int64_t> per_species;
        std::map<std::pair<int, int>, int64_t> per_variant;
        for (const ForestTree& t : trees) {
            EXPECT_LE(std::fabs(t.x), c.plan.width / 2) << c.what;
            EXPECT_LE(std::fabs(t.z), c.plan.depth / 2) << c.what;
            // What the file stores: floats, which keep the spacing as they are.
            EXPECT_EQ(t.x, static_cast<double>(static_cast<float>(t.x))) << c.what;
            EXPECT_GE(t.turn, 0) << c.what;
            EXPECT_LT(t.turn, 2 * std::numbers::pi) << c.what;
            EXPECT_GE(t.scale, kMinTreeScale) << c.what;
            EXPECT_LT(t.scale, kMaxTreeScale) << c.what;
            ++per_species[t.species];
            ++per_variant[{t.species, t.variant}];
        }
        EXPECT_GE(closestPair(trees), c.plan.spacing) << c.what;
        for (std::size_t s = 0; s < c.plan.counts.size(); ++s) {
            const int si = static_cast<int>(s);
            EXPECT_EQ(per_species[si], c.plan.counts[s]) << c.what << " species " << s;
            const int k = c.plan.variants[s];
            for (int v = 0; v < k; ++v) {
                const int64_t even = c.plan.counts[s] / k;
                const int64_t got = per_variant[std::pair(si, v)];
                EXPECT_GE(got, even) << c.what;
                EXPECT_LE(got, even + 1) << c.what;
            }
        }
        // By species, then by variant.
        for (std::size_t i = 1; i < trees.size(); ++i)
            EXPECT_LE(std::pair(trees[i - 1].species, trees[i - 1].variant),
                      std::pair(trees[i].species, trees[i].variant))
                << c.what;
    }
}

TEST(ForestLayout, TheSpeciesAreMixedOverTheArea) {
    // The points are dealt at random, not the first species in the middle
    // where the sampling starts: each half of the area has some of both.
    const ForestPlan plan{{150, 150}, {1, 1}, 120, 120, 4};
    Random rnd(5);
    int left[2] = {0, 0};
    for (const ForestTree& t : layOutForest(plan, rnd))
        left[t.species] += t.x < 0 ? 1 : 0;
    for (const int n : left) {
        EXPECT_GT(n, 50);
        EXPECT_LT(n, 100);
    }
}

TEST(ForestLayout, TooSmallAnAreaSaysHowManyFit) {
    const ForestPlan plan{{400}, {3}, 50, 50, 4};
    const auto layout = [&] {
        Random rnd(3);
        return layOutForest(plan, rnd);
    };
    std::string message;
    try {
        layout();
    } catch (const Error& e) {
        message = e.what();
    }
    const std::string start = "the area of 50 x 50 m has room for about ";
    const std::string end =
        " trees 4 m apart, not 400: plant fewer, in a larger area or closer together";
    ASSERT_EQ(message.rfind(start, 0), 0u) << message;
    ASSERT_GT(message.size(), start.size() + end.size()) << message;
    ASSERT_EQ(message.substr(message.size() - end.size()), end) << message;
    const int64_t fit =
        std::stoll(message.substr(start.size(), message.size() - start.size() - end.size()));
    // Filled, not given up early: random packing reaches well over half
    // the hexagonal one (2 / sqrt 3 per spacing squared).
    EXPECT_GT(static_cast<double>(fit), 0.5 * 2 / std::numbers::sqrt3 * 50 * 50 / 16);
    // The count is what the same seed places.
    ForestPlan fewer = plan;
    fewer.counts = {fit};
    Random rnd(3);
    EXPECT_EQ(static_cast<int64_t>(layOutForest(fewer, rnd).size()), fit);
}

TEST(ForestLayout, TheSeedFixesTheLayout) {
    const ForestPlan plan{{20, 10}, {3, 2}, 60, 40, 3};
    Random a(8);
    Random b(8);
    Random c(9);
    const std::vector<ForestTree> first = layOutForest(plan, a);
    const std::vector<ForestTree> again = layOutForest(plan, b);
    const std::vector<ForestTree> other = layOutForest(plan, c);
    ASSERT_EQ(first.size(), again.size());
    bool differs = false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, again[i].x);
        EXPECT_EQ(first[i].z, again[i].z);
        EXPECT_EQ(first[i].turn, again[i].turn);
        EXPECT_EQ(first[i].scale, again[i].scale);
        differs = differs || first[i].x != other[i].x;
    }
    EXPECT_TRUE(differs);
}

TEST(PoissonDisc, PinnedForASeed) {
    // A forest made with a seed stands the same after a change of this
    // code only when the change means it to: these are the first points.
    Random sparse_rnd(42);
    const std::vector<GroundPoint> sparse = poissonDisc(100, 50, 4, 3, sparse_rnd);
    Random dense_rnd(42);
    const std::vector<GroundPoint> dense = poissonDisc(10, 10, 4, 5, dense_rnd);
    ASSERT_EQ(sparse.size(), 3u);
    ASSERT_GE(dense.size(), 5u);
    const GroundPoint pinned[] = {
        {40.3268967f, -20.2965851f}, {25.5155525f, 6.95156956f}, {-3.16386294f, -2.04885578f}};
    EXPECT_EQ(sparse[0].x, pinned[0].x);
    EXPECT_EQ(sparse[0].z, pinned[0].z);
    EXPECT_EQ(sparse[1].x, pinned[1].x);
    EXPECT_EQ(sparse[1].z, pinned[1].z);
    EXPECT_EQ(dense[0].x, pinned[2].x);
    EXPECT_EQ(dense[0].z, pinned[2].z);
}

}  // namespace
}  // namespace vimble::forest
