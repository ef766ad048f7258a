#pragma once
// The wind side of a mesh visitor: a writer (or the preview's mesh) that
// carries wind data holds one of these beside its own lists and asks it for
// the wind of what the walk hands over. The walk must ask for kLeafAnchors
// with kLeaves so that every leaf comes with its place.
//
//   void leafAnchor(const LeafAnchor& a) override { wind_.anchor(a); }
//   void leaf(std::span<const TPoint3D> p) override { LeafWind w = wind_.leaf(p); ... }
//   void woodBranch(const WoodBranch& b) override { wind_.rings(b, rings_); ... }
//
// One per walk: a run of branches meshed on its own thread has its own, over
// the one TreeWind of the tree.

#include <span>
#include <vector>

#include "export/mesh/leaf_placement.h"
#include "export/mesh/mesh_source.h"
#include "export/wind/branch_chain.h"
#include "export/wind/tree_wind.h"
#include "export/wind/vertex_wind.h"
#include "export/wind/wind_channels.h"

namespace vimble {

class MeshWind {
  public:
    explicit MeshWind(const TreeWind& wind) : wind_(wind), chain_(wind) {}

    // Where the next leaf grows (MeshVisitor::leafAnchor).
    void anchor(const LeafAnchor& anchor) {
        anchor_ = anchor;
        anchored_ = true;
    }
    // The wind of the leaf with `corners` whose anchor came last. A walk
    // without kLeafAnchors gives no anchor; the leaf is then not known.
    LeafWind leaf(std::span<const TPoint3D> corners);

    // The wind of each ring of `branch` in order, one per segment, into
    // `out` (cleared first); every corner of a ring, and its cap's copies,
    // share its ring's.
    void rings(const WoodBranch& branch, std::vector<WindVertex>& out);

  private:
    const TreeWind& wind_;
    BranchChain chain_;
    LeafAnchor anchor_;
    bool anchored_ = false;
};

}  // namespace vimble
