#include "export/lod/lod_skeleton.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "export/mesh/block_pipeline.h"
#include "export/mesh/branch_walk.h"
#include "export/mesh/leaf_placement.h"
#include "export/mesh/leaf_texture_box.h"
#include "export/mesh/mesh_source.h"
#include "export/pictures/model_pictures.h"

namespace vimble {

namespace {

TPoint3D scaled(const TPoint3D& p, double s) {
    return {p.X * s, p.Y * s, p.Z * s};
}
TPoint3D minus(const TPoint3D& a, const TPoint3D& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

double dot(const TPoint3D& a, const TPoint3D& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

// The perimeter of the convex hull of points that lie in one plane: the
// outline a ring of corners shows its tube's side with, whatever its radius
// noise (a corner whose noise outweighs its radius lies across the centre).
double hullPerimeter(std::span<const TPoint3D> points) {
    if (points.size() < 2)
        return 0;
    // Two directions across the plane from the points themselves: towards
    // the farthest from the first, and the most across that.
    const TPoint3D& o = points[0];
    TPoint3D e1{};
    for (const TPoint3D& p : points)
        if (dot(minus(p, o), minus(p, o)) > dot(e1, e1))
            e1 = minus(p, o);
    const double l1 = std::sqrt(dot(e1, e1));
    if (!(l1 > 0))
        return 0;
    e1 = scaled(e1, 1 / l1);
    TPoint3D e2{};
    for (const TPoint3D& p : points) {
        const TPoint3D d = minus(p, o);
        const TPoint3D across = minus(d, scaled(e1, dot(d, e1)));
        if (dot(across, across) > dot(e2, e2))
            e2 = across;
    }
    const double l2 = std::sqrt(dot(e2, e2));
    if (l2 > 0)
        e2 = scaled(e2, 1 / l2);
    std::vector<std::array<double, 2>> flat;
    flat.reserve(points.size());
    for (const TPoint3D& p : points)
        flat.push_back({dot(minus(p, o), e1), dot(minus(p, o), e2)});
    std::sort(flat.begin(), flat.end());
    // Andrew's monotone chain: the lower and the upper hull.
    auto turn = [](const std::array<double, 2>& a, const std::array<double, 2>& b,
                   const std::array<double, 2>& c) {
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    };
    std::vector<std::array<double, 2>> hull(2 * flat.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], flat[i]) <= 0)
            --k;
        hull[k++] = flat[i];
    }
    for (std::size_t i = flat.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], flat[i]) <= 0)
            --k;
        hull[k++] = flat[i];
    }
    double perimeter = 0;
    for (std::size_t i = 0; i + 1 < k; ++i)
        perimeter += std::hypot(hull[i + 1][0] - hull[i][0], hull[i + 1][1] - hull[i][1]);
    return perimeter;
}

// A leaf's frame and, where the walk gives them, its anchor: one record of
// the leaves' block.
struct PlacedLeaf {
    LodLeaf frame;
    LeafAnchor anchor;
};

// Takes every leaf of a run as its card, the outline's box, whose four
// corners give the leaf's frame, and every ring of its branches as the
// radius its outline gives, and hands both over as the bytes of the run's
// blocks: the leaves (with their anchors) in the block, the rings in the
// side block.
class LeafFrames final : public MeshVisitor {
  public:
    LeafFrames(const LeafBox& box, ByteBlock& out, ByteBlock& rings)
        : box_(box), out_(out), rings_(rings) {}
    void leafAnchor(const LeafAnchor& a) override { anchor_ = a; }
    void woodBranch(const WoodBranch& b) override {
        const auto sides = static_cast<std::size_t>(b.sides);
        for (int64_t r = 0; r < b.segment_count; ++r) {
            double radius = 0;
            if (sides >= 2 && b.corners.size() >= (static_cast<std::size_t>(r) + 1) * sides) {
                const double perimeter = hullPerimeter(
                    std::span(b.corners).subspan(static_cast<std::size_t>(r) * sides, sides));
                // The regular polygon of the branch's sides with that
                // perimeter; a flat strip's two corners go there and back.
                radius = perimeter / (2 * static_cast<double>(sides) *
                                      std::sin(std::numbers::pi / static_cast<double>(sides)));
            }
            rings_.append(&radius, sizeof radius);
        }
    }
    void leaf(std::span<const TPoint3D> card) override {
        // Corners from the bottom left, counter-clockwise (leafCardShape).
        LodLeaf leaf;
        leaf.across = scaled(minus(card[1], card[0]), 1 / box_.width());
        leaf.up = scaled(minus(card[3], card[0]), 1 / box_.height());
        const TPoint3D& p = card[0];
        leaf.origin = {p.X - box_.x_min * leaf.across.X - box_.y_min * leaf.up.X,
                       p.Y - box_.x_min * leaf.across.Y - box_.y_min * leaf.up.Y,
                       p.Z - box_.x_min * leaf.across.Z - box_.y_min * leaf.up.Z};
        const PlacedLeaf placed{leaf, anchor_};
        out_.append(&placed, sizeof placed);
    }

  private:
    LeafAnchor anchor_;
    LeafBox box_;
    ByteBlock& out_;
    ByteBlock& rings_;
};

// The area of an outline in its own units, whichever way it winds.
double outlineArea(const TLeafShape& shape) {
    double twice = 0;
    const int n = shape.LastPoint + 1;
    for (int i = 0; i < n; ++i) {
        const auto a = static_cast<std::size_t>(i);
        const auto b = static_cast<std::size_t>((i + 1) % n);
        twice += static_cast<double>(shape.X[a] * shape.Y[b] - shape.X[b] * shape.Y[a]);
    }
    return std::fabs(twice) / 2;
}

void widen(LodSkeleton& s, const TPoint3D& p, double by) {
    s.min = {std::min(s.min.X, p.X - by), std::min(s.min.Y, p.Y - by), std::min(s.min.Z, p.Z - by)};
    s.max = {std::max(s.max.X, p.X + by), std::max(s.max.Y, p.Y + by), std::max(s.max.Z, p.Z + by)};
}

}  // namespace

double LodSkeleton::size() const {
    if (!(max.X >= min.X))
        return 0;
    return std::max({max.X - min.X, max.Y - min.Y, max.Z - min.Z});
}

LodSkeleton buildLodSkeleton(const SegmentList& segments, const LevelList& levels,
                             const LeafShapes& shapes, const Random& rnd, LeafForm form,
                             unsigned workers, bool places) {
    LodSkeleton s;
    constexpr double inf = std::numeric_limits<double>::infinity();
    s.min = {inf, inf, inf};
    s.max = {-inf, -inf, -inf};
    s.card_leaves = form == LeafForm::kCard;
    if (segments.size() <= kFirstMeshedSegment)
        return s;

    // The rings as meshed and the leaves, from one walk on many threads,
    // gathered in the order of the runs, which is the full model's.
    s.radius.assign(kFirstMeshedSegment, 0);
    const TLeafShape* own = treeLeafShape(levels, shapes);
    const LeafBox box = own ? leafTextureBox(*own) : LeafBox{};
    if (own) {
        s.outline = form == LeafForm::kCard ? leafCardShape(box) : *own;
        s.leaf_area_share = outlineArea(*own) / (box.width() * box.height());
    }
    const LeafShapes cards = leafShapesFor(levels, shapes, LeafForm::kCard);
    MeshSource source(segments, levels, cards, rnd);
    BlockPipeline gather(
        [&s, places](const ByteBlock& b) {
            assert(b.size() % sizeof(PlacedLeaf) == 0);
            const std::size_t n = b.size() / sizeof(PlacedLeaf);
            for (std::size_t i = 0; i < n; ++i) {
                PlacedLeaf placed;
                std::memcpy(static_cast<void*>(&placed), b.data() + i * sizeof placed,
                            sizeof placed);
                s.leaves.push_back(placed.frame);
                if (places)
                    s.places.push_back({static_cast<uint32_t>(placed.anchor.first_segment),
                                        static_cast<uint32_t>(placed.anchor.segment),
                                        placed.anchor.along});
            }
        },
        workers,
        [&s](const ByteBlock& b) {
            assert(b.size() % sizeof(double) == 0);
            if (b.empty())
                return;
            const std::size_t at = s.radius.size();
            s.radius.resize(at + b.size() / sizeof(double));
            std::memcpy(s.radius.data() + at, b.data(), b.size());
        });
    const unsigned leaf_parts =
        own ? unsigned{kLeaves} | (places ? unsigned{kLeafAnchors} : 0u) : 0u;
    source.walkInRuns(kWoodPositions | leaf_parts, gather,
                      [box](MeshRun& run, ByteBlock& out, ByteBlock& side) {
                          LeafFrames frames(box, out, side);
                          run.walk(frames);
                      });
    gather.drain();
    assert(s.radius.size() == segments.size());
    assert(!places || s.places.size() == s.leaves.size());

    std::vector<int32_t> branch_of(segments.size(), -1);
    for (std::size_t first = kFirstMeshedSegment; first < segments.size();) {
        const std::size_t end = branchEnd(segments, first);
        LodBranch b;
        b.first_segment = first;
        b.end_segment = end;
        const int32_t parent_segment = segments[first].Parent;
        if (parent_segment >= static_cast<int32_t>(kFirstMeshedSegment) &&
            static_cast<std::size_t>(parent_segment) < first)
            b.parent = branch_of[static_cast<std::size_t>(parent_segment)];
        b.sides = sideCount(branchLevel(levels, segments[first]));
        for (std::size_t i = first; i < end; ++i) {
            const TSegment& g = segments[i];
            b.thickest = std::max(b.thickest, s.radius[i]);
            if (i > first)
                b.length += segmentLength(g);
            branch_of[i] = static_cast<int32_t>(s.branches.size());
            if (b.sides > 0)
                widen(s, g.EndPoint, s.radius[i]);
        }
        s.branches.push_back(b);
        first = end;
    }
    for (const LodLeaf& leaf : s.leaves)
        for (int j = 0; j <= s.outline.LastPoint; ++j)
            widen(s,
                  leaf.at(static_cast<double>(s.outline.X[static_cast<std::size_t>(j)]),
                          static_cast<double>(s.outline.Y[static_cast<std::size_t>(j)])),
                  0);
    return s;
}

}  // namespace vimble
