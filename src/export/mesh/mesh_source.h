#pragma once
// One source of the tree's meshes for every model writer. It runs the same
// meshing passes as the COB export (rings, texture coordinates, faces, leaf
// placement), one branch at a time, and hands each branch over whole: a
// writer whose format wants the lists in another order, or wants normals
// or triangles, builds them from the branch without meshing anything again.
//
// A walk holds one branch at a time, so memory does not grow with the tree.
// Formats that must know a count or a bound before the data walk the tree
// again: every walk starts from a copy of the generator as it was given and
// so draws the same ring noise and places the same leaves.
//
// A walk in runs meshes the tree on many threads: the tree is cut into
// runs of whole branches (BranchRuns), each run meshed on its own by a job
// of a block pipeline, its rows formatted there too, and the blocks written
// in the order of the runs. The rows are the same as a single walk's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "export/mesh/block_pipeline.h"
#include "export/mesh/branch_runs.h"
#include "export/mesh/leaf_placement.h"
#include "export/mesh/mesh_sink.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

struct TexCoord {
    double u = 0;
    double v = 0;
};

// Where a ring of a branch sits: the end point of its segment, the
// segment's direction, the ring's radius before noise (the segment's
// Diameter) and how far along the branch it is, from the branch's first
// ring.
struct RingFrame {
    TPoint3D centre;
    TPoint3D axis;  // the unit direction of its segment, across the ring
    double radius = 0;
    double along = 0;
};

// One face of a branch: `count` corners from `first` in the branch's corner
// list. Caps have the branch's side count of corners, side faces four.
struct BranchFace {
    uint32_t first = 0;
    uint32_t count = 0;
    bool cap = false;
};

// One branch of the wood as the passes make it. Corner indices count from
// the branch's first corner; `base` is that corner's index in the whole wood
// mesh, as the COB file numbers it.
struct WoodBranch {
    int64_t base = 0;
    // The branch's place among the tree's branches in list order (the trunk
    // 0), and its first segment in the whole segment list.
    int64_t index = 0;
    std::size_t first_segment = 0;
    int sides = 0;
    int64_t segment_count = 0;      // and so rings
    std::vector<TPoint3D> corners;  // ring after ring, `sides` corners each
    // Unit normals of the corners, away from their ring's centre.
    std::vector<TPoint3D> outward;
    std::vector<TexCoord> tex;     // one per corner
    std::vector<RingFrame> rings;  // one per segment, with the corners
    // The faces in the order of the face pass: start cap, sides, end cap.
    std::vector<BranchFace> faces;
    std::vector<int32_t> face_corners;
    // Unit normals of the caps, pointing out of the tube: back along the
    // first segment and on along the last.
    TPoint3D start_normal;
    TPoint3D end_normal;

    std::span<const int32_t> cornersOf(const BranchFace& f) const {
        return std::span<const int32_t>(face_corners).subspan(f.first, f.count);
    }
};

class MeshVisitor {
  public:
    // Each branch, in segment list order, with the parts the walk was asked
    // for; the others are empty.
    virtual void woodBranch(const WoodBranch& branch) = 0;
    // Each leaf, in the order they are made: its outline points.
    virtual void leaf(std::span<const TPoint3D> points) = 0;
    // For a walk with kLeafAnchors: where the next leaf grows, just before
    // its points, with the twig and the segment numbered in the whole tree.
    virtual void leafAnchor(const LeafAnchor& /*anchor*/) {}

  protected:
    ~MeshVisitor() = default;
};

// What a walk makes. Ring corners and leaves draw from the generator; the
// texture coordinates and the faces do not.
enum MeshPart : unsigned {
    kWoodCorners = 1,  // corners and their outward normals, cap normals
    kWoodTex = 2,
    kWoodFaces = 4,
    kLeaves = 8,
    kWoodPositions = 16,  // the corners alone, without any normal
    kLeafAnchors = 32,    // with kLeaves: each leaf's anchor before its points
};

// The unit normal of a leaf's flat outline by Newell's rule, which follows
// the winding of its points; an outline of no area gets +Z.
TPoint3D LeafNormal(std::span<const TPoint3D> points);

class MeshRun;

class MeshSource {
  public:
    // Throws "No properties set." for a tree whose levels were deleted, and
    // the leaf type's range error when the tree has leaves.
    MeshSource(const SegmentList& segments, const LevelList& levels, const LeafShapes& shapes,
               const Random& rnd);

    bool hasLeaves() const { return has_leaves_; }
    // m + 1, the points of every leaf (0 when the tree has no leaves).
    int leafPoints() const { return leaf_points_; }
    // The wood's totals as the COB file announces them.
    int32_t woodVertexCount() const { return wood_vertices_; }
    int32_t woodFaceCount() const { return wood_faces_; }
    // The corners of one cap of every branch, summed: each branch has two
    // caps of its side count.
    int64_t capCorners() const { return cap_corners_; }
    // The rings that have corners: a seam column adds one corner to each.
    int64_t seamCorners() const { return seam_corners_; }
    int64_t branchCount() const { return branches_; }

    // Walks the whole tree once, making the parts in `parts` (MeshPart
    // bits). Leaves come before the branch on which they grow, since they
    // are made at its start. A walk of no parts only tells each branch's
    // place and counts: its base, index, first segment, sides and rings.
    void walk(unsigned parts, MeshVisitor& visitor);

    // Called on the pipeline's threads, for every run in any order at once:
    // meshes the run (MeshRun::walk) and appends its rows to `out`, and any
    // rows for the pipeline's side stream to `side`.
    using RunFormat = std::function<void(MeshRun& run, ByteBlock& out, ByteBlock& side)>;
    // Walks the whole tree once as walk() does, in runs of whole branches
    // meshed and formatted by `format` on the pipeline's threads. Returns
    // when every run is handed to the pipeline, whose next blocks follow
    // the runs' in the file; the counts of the walk (leafTotal(),
    // randomAfter()) are known by then. The first failure in the order of
    // the tree is thrown, as by walk(), here or by the pipeline's next
    // submit() or drain().
    // `run_corners` sets the size of the runs (runCornersFor).
    void walkInRuns(unsigned parts, BlockPipeline& pipeline, RunFormat format,
                    int64_t run_corners = kRunCorners);

    // The lowest height (model Z) of the trunk's first ring, where the tree
    // stands on the ground; 0 for a trunk without corners. Meshes only the
    // trunk, from the generator as it was given.
    double footHeight() const;

    // The leaves of the last walk that made them.
    int64_t leafTotal() const { return leaf_total_; }
    // The generator after a walk that drew from it: an export leaves the
    // caller's generator there, as a single pass would have.
    const Random& randomAfter() const { return after_; }

  private:
    friend class MeshRun;

    const SegmentList& segments_;
    const LevelList& levels_;
    const LeafShapes& shapes_;
    Random start_;
    Random after_;
    bool has_leaves_ = false;
    int leaf_points_ = 0;
    int32_t wood_vertices_ = 0;
    int32_t wood_faces_ = 0;
    int64_t cap_corners_ = 0;
    int64_t seam_corners_ = 0;
    int64_t branches_ = 0;
    int64_t leaf_total_ = 0;
};

// One run of whole branches of a mesh source, meshed on its own with its
// own copy of the generator.
class MeshRun {
  public:
    MeshRun(const MeshSource& source, BranchRun place, unsigned parts);

    // Where the run lies in the whole mesh.
    const BranchRun& place() const { return place_; }

    // Meshes the run's branches in order for `visitor`, as MeshSource::walk
    // does for the whole tree: leaves before their branch, WoodBranch::base
    // counted across the whole wood.
    void walk(MeshVisitor& visitor);

    // After walk(): the leaves it made or skipped, and the generator after
    // the run's draws.
    int64_t leafTotal() const { return leaf_total_; }
    const Random& randomAfter() const { return *rnd_; }

  private:
    class LeafGatherer;
    void makeBranch(std::size_t first, std::size_t end, Random* rnd, LeafPlacer* leaves);

    const MeshSource& source_;
    BranchRun place_;
    unsigned parts_;
    std::optional<Random> rnd_;  // drawn from by the walk
    int64_t leaf_total_ = 0;

    SegmentList branch_;  // the branch being meshed, behind a copy of the root stub
    WoodBranch piece_;
};

}  // namespace vimble
