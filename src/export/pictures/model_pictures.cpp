#include "export/pictures/model_pictures.h"

#include <utility>

#include "export/mesh/leaf_placement.h"
#include "export/mesh/leaf_texture_box.h"
#include "export/pictures/kept_bark.h"
#include "export/pictures/leaf_picture.h"
#include "export/pictures/png_file.h"

namespace vimble {

namespace {

// Grey and alpha both the picture's alpha: a reader that takes the map's
// brightness and one that takes its alpha read the same cut-out.
Picture alphaPicture(const Picture& leaf) {
    Picture alpha(leaf.width, leaf.height);
    for (std::size_t i = 0; i + 3 < leaf.rgba.size(); i += 4) {
        const uint8_t a = leaf.rgba[i + 3];
        alpha.rgba[i] = alpha.rgba[i + 1] = alpha.rgba[i + 2] = alpha.rgba[i + 3] = a;
    }
    return alpha;
}

}  // namespace

ModelPictures makeModelPictures(const TLeafShape* leaf_shape, const PlantOptions& options,
                                bool with_leaf_alpha) {
    // The leaf is painted and encoded on a thread of its own while the
    // program's bark, kept as PNG files, is copied: painting takes tens of
    // milliseconds, which a small tree's whole plant does not.
    ModelPictures pictures;
    std::future<void> leaf_done;
    if (leaf_shape)
        leaf_done = std::async(std::launch::async, [&] {
            Picture made;
            if (!options.leaf)
                made = makeLeafPicture(*leaf_shape);
            const Picture& leaf = options.leaf ? options.leaf->picture : made;
            pictures.leaf = options.leaf ? options.leaf->bytes : encodePng(made);
            if (with_leaf_alpha)
                pictures.leaf_alpha = encodePng(alphaPicture(leaf));
        });
    if (options.bark) {
        pictures.bark = options.bark->bytes;
    } else {
        const std::span<const uint8_t> colour = keptBarkPng();
        const std::span<const uint8_t> normal = keptBarkNormalPng();
        pictures.bark.assign(colour.begin(), colour.end());
        pictures.bark_normal.assign(normal.begin(), normal.end());
    }
    if (leaf_done.valid())
        leaf_done.get();
    return pictures;
}

std::future<ModelPictures> startModelPictures(const TLeafShape* leaf_shape,
                                              const PlantOptions& options, bool with_leaf_alpha) {
    // The thread gets its own copy of what it reads.
    std::optional<TLeafShape> shape;
    if (leaf_shape)
        shape = *leaf_shape;
    return std::async(std::launch::async, [shape, options, with_leaf_alpha] {
        return makeModelPictures(shape ? &*shape : nullptr, options, with_leaf_alpha);
    });
}

const TLeafShape* treeLeafShape(const LevelList& levels, const LeafShapes& shapes) {
    if (levels.empty() || !TreeHasLeaves(levels))
        return nullptr;
    const int type = levels[0].LeafType;
    if (type < 0 || type >= kLeafTypeCount)
        return nullptr;
    const TLeafShape& shape = shapes[static_cast<std::size_t>(type)];
    return shape.LastPoint < kLeafSlots ? &shape : nullptr;
}

LeafShapes leafShapesFor(const LevelList& levels, const LeafShapes& shapes, LeafForm form) {
    LeafShapes meshed = shapes;
    const TLeafShape* own = treeLeafShape(levels, shapes);
    if (form == LeafForm::kCard && own)
        meshed[static_cast<std::size_t>(levels[0].LeafType)] = leafCardShape(leafTextureBox(*own));
    return meshed;
}

}  // namespace vimble
