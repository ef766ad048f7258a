#pragma once
// What the lighter levels of detail are made from: the tree's branches as
// the grown skeleton has them (their segments, their parent and how thick
// and long they are), how wide the full model's rings are, and every leaf
// where the full model puts it.
//
// The rings and leaves come from a walk of the same mesh source the full
// model is written from, starting from the same generator, so they are the
// model's own. A ring's corners carry the radius noise, an offset of up to
// DiameterNoise / 100 model units each, which on a thin twig is more than
// its radius: such a twig shows wider than its Diameter says, so each ring
// is measured as meshed. Each is kept as its frame: a leaf point (x, y) of the outline
// lies at origin + x * across + y * up, exactly as the full model places
// it, so one leaf can be drawn as its outline, as its card or larger.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/mesh/plant_workers.h"
#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

struct LodBranch {
    std::size_t first_segment = 0;
    std::size_t end_segment = 0;  // one past the last
    int32_t parent = -1;          // the branch it grows on, -1 for the trunk
    int sides = 0;                // of its rings in the full model
    double thickest = 0;          // the largest ring radius (LodSkeleton::radius)
    double length = 0;            // along its segments
};

struct LodLeaf {
    TPoint3D origin;
    TPoint3D across;  // the outline's x, scaled by the leaf's size
    TPoint3D up;      // the outline's y

    TPoint3D at(double x, double y) const {
        return {origin.X + x * across.X + y * up.X, origin.Y + x * across.Y + y * up.Y,
                origin.Z + x * across.Z + y * up.Z};
    }
};

// Where a leaf grows, as its wind needs it (a LeafAnchor without what a
// lighter level's leaf has of its own), in a third of the room.
struct LodLeafPlace {
    uint32_t first_segment = 0;  // of its twig
    uint32_t segment = 0;        // the twig's segment it grows on
    double along = 0;            // how far along that segment
};

struct LodSkeleton {
    std::vector<LodBranch> branches;  // in segment order: a parent before its branches
    // For each segment, the radius of a round ring as wide on average as the
    // full model's ring of corners at its end: the circumradius of the
    // regular polygon of its sides with the perimeter of the ring's convex
    // hull (0 for a segment without corners, and the root stub).
    std::vector<double> radius;
    std::vector<LodLeaf> leaves;  // in the order the full model has them
    // Where each leaf grows, in the same order, for the wind of the lighter
    // levels; empty unless asked for.
    std::vector<LodLeafPlace> places;
    TLeafShape outline;        // every leaf's, as the full model meshes it
    bool card_leaves = false;  // the full model's leaves are cards
    // How much of the outline's box the leaf itself covers (its picture's
    // alpha cuts a card to it).
    double leaf_area_share = 1;
    // The box of the wood's rings (centres and radii) and the leaves, in
    // the model's axes.
    TPoint3D min;
    TPoint3D max;

    // The largest side of the box: the tree's size on a screen.
    double size() const;
};

// Walks the tree as the full model with leaves in `form` does: `shapes` is
// the tree's own table and `rnd` the generator the model starts from, which
// this does not change; `workers` as for the writers (the skeleton does not
// depend on it). With `places`, where every leaf grows too. Throws as
// MeshSource does.
LodSkeleton buildLodSkeleton(const SegmentList& segments, const LevelList& levels,
                             const LeafShapes& shapes, const Random& rnd, LeafForm form,
                             unsigned workers = kMachineWorkers, bool places = false);

}  // namespace vimble
