#pragma once
// The program-wide data the main window's commands work on: the tree
// description, the grown tree, the leaf outlines, the editors' settings and
// the one random generator. The application makes one and hands it to the
// window by reference; nothing of it is global.

#include <optional>

#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/profile.h"
#include "tree/random.h"
#include "ui/settings/program_settings.h"

namespace vimble::ui {

struct Model {
    explicit Model(Random random) : rnd(random) {}

    // The generator every Plant of the tree on screen starts from, so that
    // each plant of it writes the same model.
    Random plantingRandom() const { return planted_from ? *planted_from : rnd; }

    LevelList levels;
    SegmentList segments;
    LeafShapes shapes{};
    Random rnd;
    // The generator as the last Grow left it, as `vimble plant --seed` has it
    // after growing; none while no tree grown from the levels is on screen.
    std::optional<Random> planted_from;
    // Settings of the profile editor and the leaf shape editor, kept from the
    // settings file until it is written again.
    GeneratorSettings generators;
    bool PointDraw = true;
    LeafGridSettings leafGrid;
};

}  // namespace vimble::ui
