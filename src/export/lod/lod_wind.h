#pragma once
// The wind of a lighter level of detail, corner for corner as the level's
// meshes lay them out, worked out as the full model's is from the same
// skeleton: a ring's from the branch and segment it sits at the end of, so
// that a branch has the phase, the pivots and the sway along it of the full
// model; a leaf's from the leaf of the full model it stands for (for a
// merged leaf, the one it is turned as), its twig's sway where that leaf
// grows, its own base as the pivot and its own corners' flutter. The leaves
// of a folded twig keep their twig's wind although its wood is gone.
//
// One per thread: the chain of branches is the walk's own, over the one
// TreeWind of the tree.

#include <cstddef>
#include <span>

#include "export/lod/branch_reduction.h"
#include "export/lod/lod_mesh.h"
#include "export/lod/lod_skeleton.h"
#include "export/wind/branch_chain.h"
#include "export/wind/tree_wind.h"

namespace vimble {

class LodWind {
  public:
    // The wind of `skeleton`'s tree; its leaves' wind needs their places
    // (buildLodSkeleton with places), its wood's does not.
    LodWind(const TreeWind& wind, const LodSkeleton& skeleton);

    // Adds to `out` the wind of every corner appendTube makes of branch
    // `branch` (of the skeleton) under `plan`: each kept ring with its seam
    // column, then the copies of the first and the last ring for the caps
    // it has.
    void tube(std::size_t branch, const BranchPlan& plan, LodMesh& out);

    // Adds to `out` the wind of the corners of a leaf, its outline's origin
    // `base`, that stands for the skeleton's leaf `leaf`.
    void leaf(std::size_t leaf, const TPoint3D& base, std::span<const TPoint3D> corners,
              LodMesh& out);

  private:
    const TreeWind& wind_;
    const LodSkeleton& skeleton_;
    BranchChain chain_;
};

}  // namespace vimble
