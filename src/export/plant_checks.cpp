#include "export/plant_checks.h"

#include <cassert>
#include <optional>
#include <string>

#include "export/mesh/branch_walk.h"
#include "export/pictures/model_pictures.h"
#include "tree/error.h"
#include "tree/property_file.h"

namespace vimble {

namespace {

// The first level, by the tree's order, whose branches are in the tree with
// a DiameterCuts below `least`. Only levels that have branches count: a
// level the growth never reached does not stop the model.
struct LevelFault {
    int number = 0;  // counted from 1, as the user counts levels
    int cuts = 0;
};

std::optional<LevelFault> firstBranchWithCutsBelow(const SegmentList& segments,
                                                   const LevelList& levels, int least) {
    for (std::size_t i = kFirstMeshedSegment; i < segments.size(); ++i) {
        if (!startsBranch(segments, i))
            continue;
        const TLevel& level = branchLevel(levels, segments[i]);
        if (level.DiameterCuts < least)
            return LevelFault{levels.clampIndex(segments[i].Level) + 1, level.DiameterCuts};
    }
    return std::nullopt;
}

}  // namespace

void checkPlantable(const SegmentList& segments, const LevelList& levels) {
    // A tree whose description was deleted after it grew has no side counts
    // or leaf settings to mesh it with.
    if (levels.empty())
        throw Error(kNoPropertiesSet);
    // The root stub alone is no tree, and a growth that stopped half-way is
    // not the tree its description grows: a model of either would be empty
    // or wrong while looking like a success.
    if (segments.size() <= kFirstMeshedSegment || !segments.complete)
        throw Error(kNoTreeGrown);
    // A tube of no sides has no corners and caps of no corners, which no
    // reader of a model takes.
    if (const auto fault = firstBranchWithCutsBelow(segments, levels, 1))
        throw Error("level " + std::to_string(fault->number) + ": DiameterCuts " +
                    std::to_string(fault->cuts) +
                    " gives the branches no sides; a branch needs 1 or more (3 or more for a "
                    "round one)");
}

void checkPolygonsDrawable(const SegmentList& segments, const LevelList& levels,
                           const LeafShapes& shapes, LeafForm leaves) {
    assert(!levels.empty() && "checkPlantable comes first");
    // A tube of one side is a line: its sides have two corners each and its
    // caps one, and readers of these formats refuse such faces ("is a
    // POINT"). Leaving them out would plant a model without those branches
    // while looking like a success, and a tree of such branches alone would
    // be an empty model; the user is better told, and two sides are enough
    // for a flat strip that every reader draws.
    if (const auto fault = firstBranchWithCutsBelow(segments, levels, 2))
        throw Error("level " + std::to_string(fault->number) + ": DiameterCuts " +
                    std::to_string(fault->cuts) +
                    " makes the branches lines, which have no faces to draw; OBJ, glTF and DXF "
                    "models need 2 or more (3 or more for a round branch; COB takes 1)");
    // The same holds for a leaf of one or two points. A card is a quad
    // whatever the outline.
    const TLeafShape* shape = treeLeafShape(levels, shapes);
    if (shape && leaves == LeafForm::kOutline && shape->LastPoint + 1 < 3)
        throw Error("level 1: leaf type " + std::to_string(levels[0].LeafType) + " has " +
                    std::to_string(shape->LastPoint + 1) +
                    (shape->LastPoint == 0 ? " point" : " points") +
                    ", an outline with no area to draw; OBJ, glTF and DXF models need 3 or more "
                    "(or leaf cards; COB takes fewer)");
}

}  // namespace vimble
