#pragma once
// Leaves: every leaf is one flat polygon with the outline of the trunk's leaf
// type, placed along the branches in proportion to each level's leaf profile.
// Leaves are made branch by branch during the wood vertex pass; their rows go
// straight to a vertex sink (the spool), never into memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "export/mesh/mesh_sink.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

// True when the levels' leaf numbers add up to more than 0. A negative leaf
// number counts as 0, here and when leaves are placed: it cannot take leaves
// away from other levels.
bool TreeHasLeaves(const LevelList& levels);

// m + 1, the points of every leaf's outline: entry LeafType of level 1 of
// `shapes`. A leaf type outside 0..9 or a LastPoint above 6 throws
// "level 1: ... (Range check error)".
int LeafPointCount(const LevelList& levels, const LeafShapes& shapes);

// The draws of one leaf: two for its turn, one for its distance, one for
// its place along the segment.
inline constexpr int kDrawsPerLeaf = 4;

// Where one leaf grows, for a walk that needs more of it than its corners
// (the wind data hangs every leaf on its twig). The placer gives the segment
// the leaf grows on (an index into the list it places on), how far along that
// segment its place was drawn, and its base: the outline's origin, where its
// stalk holds it. A mesh walk adds the twig and numbers the segment in the
// whole tree.
struct LeafAnchor {
    std::size_t segment = 0;
    double along = 0;
    TPoint3D stalk;
    int64_t branch = -1;            // the twig's place among the branches, the trunk 0
    std::size_t first_segment = 0;  // the twig's first segment
};

class LeafAnchorSink {
  public:
    virtual void leafAnchor(const LeafAnchor& anchor) = 0;

  protected:
    ~LeafAnchorSink() = default;
};

// The leaves that PlaceBranchLeaves makes on each segment of the branch that
// starts at `first_segment`, worked out without making them and without a
// draw: how many a segment gets follows from the branch's lengths and its
// level's profiles alone. Appends one count per segment of the branch to
// `due` and returns their sum. Throws as PlaceBranchLeaves does when the
// step or a counter cannot be formed.
int64_t ScheduleBranchLeaves(const SegmentList& segments, const LevelList& levels,
                             std::size_t first_segment, const TLevel& level,
                             std::vector<int16_t>& due);

// The leaf side of one export: the outline, the running count and the sink.
class LeafPlacer {
  public:
    // Takes the outline as LeafPointCount does (and throws as it does).
    LeafPlacer(const SegmentList& segments, const LevelList& levels, const LeafShapes& shapes,
               Random& rnd, VertexSink& spool);

    // Makes the leaves of the branch that starts at `first_segment`, whose
    // level is `level`, and adds their number to LeafTotal. The step between
    // leaves is formed for every branch of a level that asks for leaves, so
    // such a branch whose level has Length 0, or LeafProfile 0 at every cell
    // its segments use, throws "level N: ... (Division by zero)" or
    // "(Invalid floating point operation)". Every failure names the level
    // and the cause beside the platform's words.
    void PlaceBranchLeaves(std::size_t first_segment, const TLevel& level);

    // Counts the leaves of the branch and draws from the generator exactly
    // what PlaceBranchLeaves draws, without making them: a walk of the tree
    // that needs no leaves leaves the generator where one that made them
    // would, for far less work. Throws as PlaceBranchLeaves does.
    void SkipBranchLeaves(std::size_t first_segment, const TLevel& level);

    // Both with the branch's schedule given (ScheduleBranchLeaves), one
    // count per segment, instead of worked out again; an empty `due` (no
    // branch is without segments) has it worked out as above.
    void PlaceBranchLeaves(std::size_t first_segment, const TLevel& level,
                           std::span<const int16_t> due);
    void SkipBranchLeaves(std::size_t first_segment, const TLevel& level,
                          std::span<const int16_t> due);

    // The leaves made so far in this export. It is counted in 64 bits: no
    // tree comes near that, and each writer refuses only what its own
    // format cannot number.
    int64_t LeafTotal() const { return leaf_total_; }
    // m, the index of the outline's last point.
    int lastPoint() const { return shape_.LastPoint; }

    // Hands every leaf made from now on to `sink` before its corners; null
    // stops it. It changes nothing the placer draws or makes.
    void setAnchorSink(LeafAnchorSink* sink) { anchors_ = sink; }

  private:
    struct SegmentFrame;
    void branchLeaves(std::size_t first_segment, const TLevel& level, bool make,
                      const std::span<const int16_t>* due);
    void placeLeaf(std::size_t segment, const TLevel& level, int level_number,
                   const SegmentFrame& frame, int32_t dir_sum);

    const SegmentList& segments_;
    const LevelList& levels_;
    Random& rnd_;
    VertexSink& spool_;
    TLeafShape shape_;
    int64_t leaf_total_ = 0;
    LeafAnchorSink* anchors_ = nullptr;
};

}  // namespace vimble
