#pragma once
// The program-wide data the main window's commands work on: the tree
// description, the grown tree, the leaf outlines, the editors' settings and
// the one random generator. The application makes one and hands it to the
// window by reference; nothing of it is global.

#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/profile.h"
#include "tree/random.h"
#include "ui/settings/program_settings.h"

namespace vimble::ui {

struct Model {
    explicit Model(Random random) : rnd(random) {}

    LevelList levels;
    SegmentList segments;
    LeafShapes shapes{};
    Random rnd;
    // Settings of the profile editor and the leaf shape editor, kept from the
    // settings file until it is written again.
    GeneratorSettings generators;
    bool PointDraw = true;
    LeafGridSettings leafGrid;
};

}  // namespace vimble::ui
