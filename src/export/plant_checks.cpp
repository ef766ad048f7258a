#include "export/plant_checks.h"

#include <string>

#include "export/branch_walk.h"
#include "tree/error.h"
#include "tree/property_file.h"

namespace vimble {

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
    // reader of a model takes. Only levels that have branches in the tree
    // count: a level the growth never reached does not stop the model.
    for (std::size_t i = kFirstMeshedSegment; i < segments.size(); ++i) {
        if (!startsBranch(segments, i))
            continue;
        const TLevel& level = branchLevel(levels, segments[i]);
        if (level.DiameterCuts < 1)
            throw Error("level " + std::to_string(levels.clampIndex(segments[i].Level) + 1) +
                        ": DiameterCuts " + std::to_string(level.DiameterCuts) +
                        " gives the branches no sides; a branch needs 1 or more (3 or more for a "
                        "round one)");
    }
}

}  // namespace vimble
