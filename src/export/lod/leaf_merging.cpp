#include "export/lod/leaf_merging.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "export/mesh/leaf_texture_box.h"

namespace vimble {

namespace {

// The one leaf standing for several covers what they cover together:
// leaves strewn at random over a face of their cube hide parts of each
// other, more the more of the face they fill, so their union is the
// face's area times 1 - exp(-their summed area / the face's area).
// Leaves whose middles lie in a cube reach beyond it: they are strewn over
// about this many of its faces.
constexpr double kStrewnFaces = 2;

double unionArea(double summed, double face) {
    return face > 0 ? face * -std::expm1(-summed / face) : summed;
}

// Cubes so small against the tree that their numbers would not fit the key
// merge nothing.
constexpr double kMostCubesAcross = 1 << 20;

// How much a leaf's frame scales areas.
double frameArea(const LodLeaf& leaf) {
    const TPoint3D& a = leaf.across;
    const TPoint3D& b = leaf.up;
    return std::hypot(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);
}

// The leaves grouped by cube: for each leaf the number of its group, the
// groups numbered in the order of their first leaf.
class Cubes {
  public:
    Cubes(const LodSkeleton& skeleton, double cube) : skeleton_(skeleton), cube_(cube) {
        const LeafBox box = leafTextureBox(skeleton.outline);
        unit_area_ = box.width() * box.height() * skeleton.leaf_area_share;
        middle_x_ = 0.5 * (box.x_min + box.x_max);
        middle_y_ = 0.5 * (box.y_min + box.y_max);
        merging_ = cube > 0 && skeleton.size() / cube < kMostCubesAcross;
    }

    bool merging() const { return merging_; }

    TPoint3D middleOf(const LodLeaf& leaf) const { return leaf.at(middle_x_, middle_y_); }

    // The cube of a leaf, as one number.
    uint64_t keyOf(const LodLeaf& leaf) const {
        const TPoint3D m = middleOf(leaf);
        auto cell = [&](double v, double lo) {
            return static_cast<uint64_t>(std::floor((v - lo) / cube_)) & 0x1fffff;
        };
        return cell(m.X, skeleton_.min.X) | cell(m.Y, skeleton_.min.Y) << 21 |
               cell(m.Z, skeleton_.min.Z) << 42;
    }

    // How many cubes hold leaves.
    uint32_t count() const {
        std::vector<uint64_t> keys;
        keys.reserve(skeleton_.leaves.size());
        for (const LodLeaf& leaf : skeleton_.leaves)
            keys.push_back(keyOf(leaf));
        std::sort(keys.begin(), keys.end());
        return static_cast<uint32_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    }

    // The group of every leaf, and how many groups there are.
    uint32_t group(std::vector<uint32_t>& group_of) const {
        std::unordered_map<uint64_t, uint32_t> groups;
        groups.reserve(skeleton_.leaves.size() / 2 + 1);
        group_of.clear();
        group_of.reserve(skeleton_.leaves.size());
        for (const LodLeaf& leaf : skeleton_.leaves) {
            const auto [at, added] =
                groups.try_emplace(keyOf(leaf), static_cast<uint32_t>(groups.size()));
            group_of.push_back(at->second);
        }
        return static_cast<uint32_t>(groups.size());
    }

    double middleX() const { return middle_x_; }
    double cube() const { return cube_; }
    // The area a leaf covers.
    double areaOf(const LodLeaf& leaf) const { return unit_area_ * frameArea(leaf); }
    double middleY() const { return middle_y_; }

  private:
    const LodSkeleton& skeleton_;
    double cube_;
    double unit_area_ = 1;
    double middle_x_ = 0;
    double middle_y_ = 0;
    bool merging_ = false;
};

}  // namespace

int64_t mergedLeafCount(const LodSkeleton& skeleton, double cube) {
    const Cubes cubes(skeleton, cube);
    if (!cubes.merging())
        return static_cast<int64_t>(skeleton.leaves.size());
    return cubes.count();
}

std::vector<LodLeaf> mergeLeaves(const LodSkeleton& skeleton, double cube,
                                 std::vector<uint32_t>* stands_for) {
    const Cubes cubes(skeleton, cube);
    if (stands_for)
        stands_for->clear();
    if (!cubes.merging()) {
        if (stands_for)
            for (std::size_t i = 0; i < skeleton.leaves.size(); ++i)
                stands_for->push_back(static_cast<uint32_t>(i));
        return skeleton.leaves;
    }
    std::vector<uint32_t> group_of;
    const uint32_t count = cubes.group(group_of);

    struct Group {
        uint32_t leaves = 0;
        double area = 0;
        TPoint3D middle;  // area-weighted sum, then the mean
        uint32_t nearest = 0;
        double nearest_distance = INFINITY;
    };
    std::vector<Group> groups(count);
    const std::vector<LodLeaf>& leaves = skeleton.leaves;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        Group& g = groups[group_of[i]];
        const double a = cubes.areaOf(leaves[i]);
        const TPoint3D m = cubes.middleOf(leaves[i]);
        ++g.leaves;
        g.area += a;
        g.middle = {g.middle.X + a * m.X, g.middle.Y + a * m.Y, g.middle.Z + a * m.Z};
    }
    for (Group& g : groups)
        if (g.area > 0)
            g.middle = {g.middle.X / g.area, g.middle.Y / g.area, g.middle.Z / g.area};
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        Group& g = groups[group_of[i]];
        const TPoint3D m = cubes.middleOf(leaves[i]);
        const double d = std::hypot(m.X - g.middle.X, m.Y - g.middle.Y, m.Z - g.middle.Z);
        if (d < g.nearest_distance) {
            g.nearest_distance = d;
            g.nearest = static_cast<uint32_t>(i);
        }
    }

    std::vector<LodLeaf> merged;
    merged.reserve(count);
    for (const Group& g : groups) {
        if (stands_for)
            stands_for->push_back(g.nearest);
        const LodLeaf& own = leaves[g.nearest];
        if (g.leaves == 1) {
            merged.push_back(own);
            continue;
        }
        // Grown about its middle to the group's area, and moved to the
        // group's middle.
        const double own_area = cubes.areaOf(own);
        const double covered = unionArea(g.area, kStrewnFaces * cubes.cube() * cubes.cube());
        const double scale = own_area > 0 ? std::sqrt(covered / own_area) : 1;
        LodLeaf leaf;
        leaf.across = {own.across.X * scale, own.across.Y * scale, own.across.Z * scale};
        leaf.up = {own.up.X * scale, own.up.Y * scale, own.up.Z * scale};
        const TPoint3D middle = g.area > 0 ? g.middle : cubes.middleOf(own);
        const double mx = cubes.middleX();
        const double my = cubes.middleY();
        leaf.origin = {middle.X - mx * leaf.across.X - my * leaf.up.X,
                       middle.Y - mx * leaf.across.Y - my * leaf.up.Y,
                       middle.Z - mx * leaf.across.Z - my * leaf.up.Z};
        merged.push_back(leaf);
    }
    return merged;
}

TLeafShape lighterLeafShape(const LodSkeleton& skeleton) {
    const TLeafShape& outline = skeleton.outline;
    if (outline.LastPoint <= 3)
        return outline;
    return leafCardShape(leafTextureBox(outline));
}

}  // namespace vimble
