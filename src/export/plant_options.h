#pragma once
// The choices a plant offers beyond the file's format: how the leaves are
// meshed, which way is up in an OBJ file, whose pictures the model carries
// and how many levels of detail it holds, an impostor among them. The COB
// file keeps its own fixed form whatever they say. Every format heeds the
// cancel flag.

#include <atomic>
#include <optional>

#include "export/pictures/png_file.h"
#include "export/wind/wind_layout.h"

namespace vimble {

enum class LeafForm {
    kOutline,  // every leaf the flat polygon of its outline, its picture mapped on
    kCard,     // every leaf one textured quad, the outline cut by the picture's alpha
};

// The up axis of an OBJ file: +Y as most readers expect (the model's
// (x, y, z) written (x, z, -y), as glTF always is), or the model's own Z.
enum class ModelUp { kY, kZ };

struct PlantOptions {
    LeafForm leaves = LeafForm::kOutline;
    ModelUp up = ModelUp::kY;
    // The user's own pictures instead of the program's; checked before
    // planting (readPngFile).
    std::optional<PngFile> bark;
    std::optional<PngFile> leaf;
    // 1: the tree's mesh alone. 2 to 4 (kMaxLevelsOfDetail): as many levels
    // of detail, the full mesh and ever lighter ones (export/lod/), which
    // glb and OBJ files hold; COB and DXF are refused more than one.
    int levels_of_detail = 1;
    // A billboard level after the last: crossed quads showing pictures of
    // the tree that the program renders itself (export/lod/impostor_level.h),
    // for glb and OBJ files.
    bool impostor = false;
    // A glb file made small for delivery (formats/glb_compress.h): the plain
    // file is written to a scratch file and packed from there. Only for glb.
    bool compress = false;
    // The wind data of every glb vertex (docs/wind.md), its colour in this
    // layout; none leaves it out. OBJ, COB and DXF files carry none.
    std::optional<WindLayout> wind = WindLayout::kStandard;
    // With wind data, every vertex's parent pivot too (_PARENT_PIVOT), for
    // shaders that turn a branch with its parent first. Left out unless
    // asked for: it is 12 of the wind's 28 bytes a vertex, and the plain
    // shader turns a branch about its own pivot only.
    bool parent_pivots = false;
    // Set by another thread to stop the plant: the writer throws
    // PlantCancelled (plant_cancel.h) within a block or two of the file and
    // leaves the disk as it was. None: the plant runs to its end.
    const std::atomic<bool>* cancel = nullptr;
};

}  // namespace vimble
