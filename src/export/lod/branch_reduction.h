#pragma once
// How the branches are meshed at a lighter level of detail, decided from
// the skeleton alone for a given pixel: the size in model units of one
// pixel when the tree is as large on the screen as the level is ever shown.
// Each rule keeps its error below about a pixel there:
//
// - A branch no thicker than a few pixels that shows less than a given area
//   from the side (its width times its length, as few square pixels as
//   the level's share of triangles allows, none at first) is folded into
//   its parent: it has no wood at all (its leaves stay, merged with their
//   neighbours), and neither have the branches that grow on it.
// - A ring has the fewest sides, three at least and at most the full
//   model's, whose flat faces stay within half a pixel of the round tube;
//   its radius is such that the tube shows the full model's width on
//   average from every side (a convex outline's mean width is its
//   perimeter over pi): the perimeter of the full model's ring's hull,
//   whose radius noise makes a thin twig wider than its Diameter.
// - Along a branch only the rings are kept that a straight, evenly tapering
//   tube between their neighbours would miss by more than half a pixel;
//   the first and the last always stay, so the branch keeps its ends.
// - A cap is kept only where it is wider than a pixel.
//
// Tubes of fewer than three sides (flat strips) keep their sides.

#include <cstdint>
#include <vector>

#include "export/lod/lod_skeleton.h"
#include "export/mesh/mesh_source.h"
#include "grow/segment.h"

namespace vimble {

struct BranchPlan {
    bool folded = false;
    int sides = 0;
    // The kept rings, as segment offsets from the branch's first segment.
    std::vector<uint32_t> rings;
    bool start_cap = false;
    bool end_cap = false;

    int64_t triangles() const;
};

// One plan per branch of `skeleton`, in its order, reusing `plans`' storage.
// Branches that show less than `fold_area` square pixels are folded.
void planBranches(const SegmentList& segments, const LodSkeleton& skeleton, double pixel,
                  double fold_area, std::vector<BranchPlan>& plans);

// The fold area that folds every branch the rules let fold.
double foldEverythingArea(const LodSkeleton& skeleton, double pixel);

int64_t woodTriangles(const std::vector<BranchPlan>& plans);

// Plans the branches at `pixel` in at most `budget` triangles where folding
// can get there: none folded when that fits, else the least fold area that
// does, found in `search_steps` halvings of the ratio of its bounds (areas
// span many powers of ten). False, with plans that fold all they can, when
// even those are too many.
bool planWithinBudget(const SegmentList& segments, const LodSkeleton& skeleton, double pixel,
                      int64_t budget, int search_steps, std::vector<BranchPlan>& plans);

// The kept rings of branch `branch` of `skeleton`, not folded, as a branch
// of the full model would have them (corners, normals, rings, cap
// normals), ready for its texture (woodTextureOf) and its triangles. Its
// rings are round, without the full model's noise, as wide on average as
// the full model's. `out` is reused.
void reducedBranch(const SegmentList& segments, const LodSkeleton& skeleton, std::size_t branch,
                   const BranchPlan& plan, WoodBranch& out);

}  // namespace vimble
