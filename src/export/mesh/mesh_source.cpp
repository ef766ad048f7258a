#include "export/mesh/mesh_source.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "export/mesh/branch_walk.h"
#include "export/mesh/wood_counts.h"
#include "export/mesh/wood_faces.h"
#include "export/mesh/wood_tex_vertices.h"
#include "export/mesh/wood_vertices.h"
#include "grow/geometry.h"
#include "tree/error.h"
#include "tree/property_file.h"

namespace vimble {

namespace {

// The unit vector along a segment, as the ring's plane is laid across it
// (SegmentAngles, also for a segment of no length).
TPoint3D segmentAxis(const TSegment& g) {
    const Angles a = SegmentAngles(g.StartPoint, g.EndPoint);
    const double sb = std::sin(a.theta);
    return {sb * std::cos(a.phi), sb * std::sin(a.phi), std::cos(a.theta)};
}

TPoint3D negated(const TPoint3D& p) {
    return {-p.X, -p.Y, -p.Z};
}

// The corners' own lists, filled by the passes.
struct CornerList final : VertexSink {
    std::vector<TPoint3D>* corners = nullptr;
    void vertex(const TPoint3D& p) override { corners->push_back(p); }
};

struct TexList final : TexVertexSink {
    std::vector<TexCoord>* tex = nullptr;
    void texVertex(double u, double v) override { tex->push_back({u, v}); }
};

struct FaceList final : FaceSink {
    WoodBranch* piece = nullptr;
    void capFace(std::span<const int32_t> corners) override { add(corners, true); }
    void sideFace(int32_t a, int32_t b, int32_t c, int32_t d) override {
        const int32_t corners[4] = {a, b, c, d};
        add(corners, false);
    }
    void add(std::span<const int32_t> corners, bool cap) {
        piece->faces.push_back({static_cast<uint32_t>(piece->face_corners.size()),
                                static_cast<uint32_t>(corners.size()), cap});
        piece->face_corners.insert(piece->face_corners.end(), corners.begin(), corners.end());
    }
};

}  // namespace

TPoint3D LeafNormal(std::span<const TPoint3D> points) {
    double nx = 0, ny = 0, nz = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TPoint3D& a = points[i];
        const TPoint3D& b = points[(i + 1) % points.size()];
        nx += (a.Y - b.Y) * (a.Z + b.Z);
        ny += (a.Z - b.Z) * (a.X + b.X);
        nz += (a.X - b.X) * (a.Y + b.Y);
    }
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 1e-300) || !std::isfinite(len))
        return {0, 0, 1};
    return {nx / len, ny / len, nz / len};
}

// Gathers the leaf rows of the placer into whole leaves for the visitor, and
// hands on their anchors numbered in the whole tree.
class MeshRun::LeafGatherer final : public VertexSink, public LeafAnchorSink {
  public:
    LeafGatherer(int points, MeshVisitor* visitor) : points_(points), visitor_(visitor) {}
    // The branch whose leaves come next: its place and first segment.
    void setBranch(int64_t index, std::size_t first_segment) {
        branch_ = index;
        first_segment_ = first_segment;
    }
    void leafAnchor(const LeafAnchor& anchor) override {
        if (!visitor_)
            return;
        // The placer places on the branch copied behind the root stub.
        LeafAnchor whole = anchor;
        whole.segment = first_segment_ + (anchor.segment - kFirstMeshedSegment);
        whole.branch = branch_;
        whole.first_segment = first_segment_;
        visitor_->leafAnchor(whole);
    }
    void vertex(const TPoint3D& p) override {
        leaf_[static_cast<std::size_t>(held_++)] = p;
        if (held_ == points_) {
            held_ = 0;
            if (visitor_)
                visitor_->leaf(std::span<const TPoint3D>(leaf_.data(), leaf_.size())
                                   .first(static_cast<std::size_t>(points_)));
        }
    }

  private:
    int points_;
    MeshVisitor* visitor_;  // null when the leaves are only placed for their draws
    int held_ = 0;
    std::array<TPoint3D, kLeafSlots> leaf_{};
    int64_t branch_ = 0;
    std::size_t first_segment_ = kFirstMeshedSegment;
};

MeshSource::MeshSource(const SegmentList& segments, const LevelList& levels,
                       const LeafShapes& shapes, const Random& rnd)
    : segments_(segments), levels_(levels), shapes_(shapes), start_(rnd), after_(rnd) {
    // A tree whose description was deleted after it grew has no side counts
    // or leaf settings to mesh it with.
    if (levels.empty())
        throw Error(kNoPropertiesSet);
    has_leaves_ = TreeHasLeaves(levels);
    if (has_leaves_)
        leaf_points_ = LeafPointCount(levels, shapes);
    wood_vertices_ = CountWoodVertices(segments, levels);
    wood_faces_ = CountWoodFaces(segments, levels);
    int sides = 0;
    for (std::size_t i = kFirstMeshedSegment; i < segments.size(); ++i) {
        if (startsBranch(segments, i)) {
            sides = sideCount(branchLevel(levels, segments[i]));
            cap_corners_ += sides;
            ++branches_;
        }
        if (sides > 0)
            ++seam_corners_;
    }
}

double MeshSource::footHeight() const {
    if (segments_.size() <= kFirstMeshedSegment)
        return 0;
    // A plan of runs of one corner cuts the trunk off as a run of its own,
    // with the generator and the leaf schedule it has in a whole walk.
    BranchRuns runs(segments_, levels_, shapes_, &start_, 0, 1);
    BranchRun trunk;
    if (!runs.next(trunk))
        return 0;
    if (runs.failure())
        std::rethrow_exception(runs.failure());
    // The run holds the trunk alone.
    struct FirstRing final : MeshVisitor {
        double lowest = 0;
        void woodBranch(const WoodBranch& b) override {
            const auto sides = static_cast<std::size_t>(b.sides);
            for (std::size_t k = 0; k < sides && k < b.corners.size(); ++k)
                lowest = k == 0 ? b.corners[k].Z : std::min(lowest, b.corners[k].Z);
        }
        void leaf(std::span<const TPoint3D>) override {}
    } ring;
    MeshRun run(*this, std::move(trunk), kWoodPositions);
    run.walk(ring);
    return ring.lowest;
}

namespace {

// Ring corners and leaves draw from the generator; the rest does not.
bool drawsIn(unsigned parts) {
    return (parts & (kWoodCorners | kWoodPositions | kLeaves)) != 0;
}

}  // namespace

void MeshSource::walk(unsigned parts, MeshVisitor& visitor) {
    BranchRun whole;
    whole.first_segment = kFirstMeshedSegment;
    whole.end_segment = segments_.size();
    if (drawsIn(parts))
        whole.rnd = start_;
    MeshRun run(*this, std::move(whole), parts);
    run.walk(visitor);
    if (drawsIn(parts)) {
        after_ = run.randomAfter();
        leaf_total_ = run.leafTotal();
    }
}

void MeshSource::walkInRuns(unsigned parts, BlockPipeline& pipeline, RunFormat format,
                            int64_t run_corners) {
    BranchRuns runs(segments_, levels_, shapes_, drawsIn(parts) ? &start_ : nullptr,
                    leafCountersFor(pipeline.workers()), run_corners);
    // Every job holds the format: the last of them may run after this returns.
    const auto shared = std::make_shared<const RunFormat>(std::move(format));
    BranchRun run;
    while (runs.next(run))
        pipeline.submit([this, parts, run, shared](ByteBlock& out, ByteBlock& side) {
            MeshRun mesh(*this, run, parts);
            (*shared)(mesh, out, side);
        });
    if (runs.failure()) {
        // The plan stopped at a branch that its run fails on in turn, unless
        // a run before fails first: the earliest failure is the one thrown.
        pipeline.drain();
        std::rethrow_exception(runs.failure());
    }
    if (drawsIn(parts)) {
        after_ = runs.randomAfter();
        leaf_total_ = runs.leafTotal();
    }
}

MeshRun::MeshRun(const MeshSource& source, BranchRun place, unsigned parts)
    : source_(source), place_(std::move(place)), parts_(parts), rnd_(place_.rnd) {
    assert(!drawsIn(parts) || rnd_);
}

void MeshRun::walk(MeshVisitor& visitor) {
    Random* rnd = drawsIn(parts_) ? &*rnd_ : nullptr;
    // The leaves' draws come between the rings', so a walk for either takes
    // the other's draws too, without making what it does not need.
    std::optional<LeafGatherer> gatherer;
    std::optional<LeafPlacer> placer;
    if (rnd && source_.has_leaves_) {
        gatherer.emplace(source_.leaf_points_, (parts_ & kLeaves) ? &visitor : nullptr);
        placer.emplace(branch_, source_.levels_, source_.shapes_, *rnd, *gatherer);
        if ((parts_ & kLeaves) && (parts_ & kLeafAnchors))
            placer->setAnchorSink(&*gatherer);
    }
    const SegmentList& segments = source_.segments_;
    piece_.base = place_.corners_before;
    piece_.index = place_.branches_before;
    for (std::size_t first = place_.first_segment; first < place_.end_segment;) {
        const std::size_t end = branchEnd(segments, first);
        piece_.first_segment = first;
        if (gatherer)
            gatherer->setBranch(piece_.index, first);
        makeBranch(first, end, rnd, placer ? &*placer : nullptr);
        visitor.woodBranch(piece_);
        piece_.base += static_cast<int64_t>(end - first) * piece_.sides;
        ++piece_.index;
        first = end;
    }
    leaf_total_ = placer ? placer->LeafTotal() : 0;
}

void MeshRun::makeBranch(std::size_t first, std::size_t end, Random* rnd, LeafPlacer* leaves) {
    // The passes see the branch as a tree of its own, so they make exactly
    // this branch's part of their lists, with indices from its first corner.
    const SegmentList& segments = source_.segments_;
    const LevelList& levels = source_.levels_;
    const unsigned parts = parts_;
    WoodBranch& p = piece_;
    p.sides = sideCount(branchLevel(levels, segments[first]));
    p.segment_count = static_cast<int64_t>(end - first);
    if (parts == 0)
        return;  // the counts are all a walk of no parts tells
    copyAsTree(segments, first, end, branch_);

    p.corners.clear();
    p.outward.clear();
    p.tex.clear();
    p.rings.clear();
    p.faces.clear();
    p.face_corners.clear();

    // The plan of the run has worked out how many leaves every segment gets.
    const std::span<const int16_t> due = place_.leavesOf(first, end - first);
    if (parts & (kWoodCorners | kWoodPositions)) {
        BranchStartHook hook;
        if (leaves && (parts & kLeaves))
            hook = [leaves, due](std::size_t at, const TLevel& level) {
                leaves->PlaceBranchLeaves(at, level, due);
            };
        else if (leaves)
            hook = [leaves, due](std::size_t at, const TLevel& level) {
                leaves->SkipBranchLeaves(at, level, due);
            };
        CornerList kept;
        kept.corners = &p.corners;
        WriteWoodVertices(branch_, levels, *rnd, kept, hook);
    } else if (parts & kLeaves) {
        if (leaves)
            leaves->PlaceBranchLeaves(kFirstMeshedSegment, branchLevel(levels, segments[first]),
                                      due);
        // The ring noise takes one draw per corner, after the branch's
        // leaves (WriteWoodVertices).
        rnd->discard(static_cast<uint64_t>(p.segment_count * p.sides));
    }
    if (parts & kWoodCorners) {
        assert(p.corners.size() == (end - first) * static_cast<std::size_t>(p.sides));
        const auto sides = static_cast<std::size_t>(p.sides);
        for (std::size_t k = 0; k < p.corners.size(); ++k) {
            const TSegment& g = segments[first + k / sides];
            const TPoint3D& c = p.corners[k];
            const double dx = c.X - g.EndPoint.X;
            const double dy = c.Y - g.EndPoint.Y;
            const double dz = c.Z - g.EndPoint.Z;
            const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (len > 1e-150 && std::isfinite(len)) {
                p.outward.push_back({dx / len, dy / len, dz / len});
            } else {
                // A ring of no radius: the direction its corner would have
                // at radius 1.
                const Angles a = SegmentAngles(g.StartPoint, g.EndPoint);
                const double theta = 2 * std::numbers::pi * static_cast<double>(k % sides) /
                                     static_cast<double>(sides);
                p.outward.push_back(RingPoint({0, 0, 0}, theta, 1, a.phi, a.theta));
            }
        }
        double along = 0;
        for (std::size_t i = first; i < end; ++i) {
            const TSegment& g = segments[i];
            // The segment's own direction is the axis its ring was laid
            // across; only a segment of no length needs its angles.
            const TPoint3D d{g.EndPoint.X - g.StartPoint.X, g.EndPoint.Y - g.StartPoint.Y,
                             g.EndPoint.Z - g.StartPoint.Z};
            const double length = segmentLength(g);
            const TPoint3D axis = length > 1e-150 && std::isfinite(length)
                                      ? TPoint3D{d.X / length, d.Y / length, d.Z / length}
                                      : segmentAxis(g);
            if (i > first)
                along += length;
            p.rings.push_back({g.EndPoint, axis, g.Diameter, along});
        }
        p.start_normal = negated(segmentAxis(segments[first]));
        p.end_normal = segmentAxis(segments[end - 1]);
    }
    if (parts & kWoodTex) {
        TexList list;
        list.tex = &p.tex;
        WriteWoodTexVertices(branch_, levels, list);
    }
    if (parts & kWoodFaces) {
        FaceList list;
        list.piece = &p;
        WriteWoodFaces(branch_, levels, list);
    }
}

}  // namespace vimble
