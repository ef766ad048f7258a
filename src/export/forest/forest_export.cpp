/*
 * Grows every variant of every species once, plants each as a glb in a scratch folder and reads it
 * back, then joins them into one file in which each tree is a transform of its variant. The layout
 * needs a spacing: one given by the caller is laid out before any growth, otherwise the crowns
 * measured in the planted files decide it afterwards. Growth and layout draw from separate
 * generators derived from the one forest seed. The readers in `planted` are shared by the
 * measuring and the composing, so they live until the output is written.
 */
#include "export/forest/forest_export.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <numeric>

#include "export/export_model.h"
#include "export/forest/forest_layout.h"
#include "export/forest/glb_reader.h"
#include "export/forest/poisson_disc.h"
#include "export/forest/scratch_folder.h"
#include "export/model_size.h"
#include "grow/growth.h"
#include "tree/bit_mix.h"
#include "tree/error.h"
#include "tree/random.h"
#include "tree/safe_file.h"

namespace vimble::forest {

namespace {

// How far a planted tree reaches from its trunk across the ground: the
// farthest its meshes' boxes go along glTF's x and z, where the trunk's
// foot is the origin.
double crownReach(const Json& doc) {
    // Stays 0 when the document has no usable boxes; the caller's minimum spacing then takes over.
    double reach = 0;
    const Json* meshes = member(doc, "meshes");
    const Json* accessors = member(doc, "accessors");
    if (!meshes || !accessors || !meshes->is_array() || !accessors->is_array())
        return reach;
    for (const Json& mesh : *meshes) {
        const Json* primitives = member(mesh, "primitives");
        if (!primitives || !primitives->is_array())
            continue;
        for (const Json& p : *primitives) {
            const Json* attributes = member(p, "attributes");
            const Json* position = attributes ? member(*attributes, "POSITION") : nullptr;
            // The index comes from the file's JSON, so its type and range are checked before it is
            // used on the accessors.
            if (!position || !position->is_number_unsigned() ||
                position->get<uint64_t>() >= accessors->size())
                continue;
            const Json& accessor = (*accessors)[position->get<std::size_t>()];
            // Both bounds count, by absolute value: a box from -3 to 2 along x reaches 3. Axis 1
            // is the height and says nothing about the ground.
            for (const char* bound : {"min", "max"}) {
                const Json* corner = member(accessor, bound);
                if (!corner || !corner->is_array() || corner->size() != 3)
                    continue;
                for (const std::size_t axis : {std::size_t{0}, std::size_t{2}})
                    if ((*corner)[axis].is_number())
                        reach = std::max(reach, std::fabs((*corner)[axis].get<double>()));
            }
        }
    }
    return reach;
}

// Variants count from 0 in the code and from 1 in names: variant 0 of "oak" is "oak_v1", both as
// scratch file and in the forest.
std::string sideName(const std::string& species, int variant) {
    return species + "_v" + std::to_string(variant + 1);
}

}  // namespace

// Mixed, so that the seeds of neighbouring variants start unrelated
// generators.
uint64_t variantSeed(uint64_t seed, std::size_t species, int variant) {
    // The species index is shifted by one because layoutSeed mixes in the value 0; without the
    // shift, species 0 would start from the layout's seed.
    return splitMix64(splitMix64(seed ^ splitMix64(species + 1)) + static_cast<uint64_t>(variant) +
                      1);
}

uint64_t layoutSeed(uint64_t seed) {
    return splitMix64(seed ^ splitMix64(0));
}

ForestMade ExportForest(const std::string& file_name, const std::vector<ForestSpecies>& species,
                        const ForestOptions& options, unsigned workers) {
    // These are the caller's duties: with NDEBUG defined the asserts vanish and nothing here
    // checks the values.
    assert(!species.empty());
    assert(options.variants >= 1 && options.variants <= kMaxVariants);
    assert(options.width > 0 && options.width <= kMaxSide);
    assert(options.depth > 0 && options.depth <= kMaxSide);
    assert(!options.spacing || *options.spacing >= kMinSpacing);
    ForestPlan plan;
    plan.width = options.width;
    plan.depth = options.depth;
    for (const ForestSpecies& s : species) {
        assert(s.count >= 1 && !s.levels.empty());
        plan.counts.push_back(s.count);
        // No more variants than trees, so that none is grown without being used: 3 variants asked
        // for and 2 trees give 2.
        plan.variants.push_back(static_cast<int>(std::min<int64_t>(options.variants, s.count)));
    }
    assert(std::accumulate(plan.counts.begin(), plan.counts.end(), int64_t{0}) <= kMaxForestTrees);
    // With a generator of its own, the layout does not depend on how many numbers the growing
    // trees draw.
    Random layout_rnd(layoutSeed(options.seed));
    std::vector<ForestTree> trees;
    // A spacing given is tried before anything is grown: a forest that does
    // not fit is said so at once.
    if (options.spacing) {
        plan.spacing = *options.spacing;
        trees = layOutForest(plan, layout_rnd);
    }

    // Declared before `planted`, so the readers are destroyed before the folder that holds their
    // files.
    ScratchFolder scratch("vimble-forest-");
    std::vector<std::unique_ptr<GlbReader>> planted;
    double reach = 0;
    for (std::size_t s = 0; s < species.size(); ++s) {
        const ForestSpecies& sp = species[s];
        for (int v = 0; v < plan.variants[s]; ++v) {
            const std::string path = scratch.file(sideName(sp.name, v) + ".glb");
            try {
                // One generator serves growth and then planting, in that order; drawing from it in
                // between would change the variant's leaves and ring noise.
                Random rnd(variantSeed(options.seed, s, v));
                SegmentList segments;
                GrowTree(sp.levels, segments, rnd);
                // The estimated COB size is the yardstick for the limit, although the variant is
                // planted as glb.
                const ModelSizeEstimate size = estimateModelSize(segments, sp.levels, sp.shapes);
                if (size.cob_bytes > kDefaultModelSizeLimit)
                    throw Error("a tree would take about " + sizeText(size.cob_bytes) +
                                ", more than the " + sizeText(kDefaultModelSizeLimit) +
                                " a tree of a forest may take");
                ExportModel(ModelFormat::Glb, path, segments, sp.levels, sp.shapes, rnd,
                            options.plant, workers);
            } catch (const Error& e) {
                // Which of the species failed is what the user needs first.
                throw Error(sp.name + ": " + e.what());
            }
            planted.push_back(std::make_unique<GlbReader>(path));
            reach = std::max(reach, crownReach(planted.back()->json()));
        }
    }
    if (!options.spacing) {
        // The reach is taken at the largest tree scale: 5 m gives a spacing of 5.5 m, while 1 m
        // gives 1.1 and is raised to kMinCrownSpacing, 2.
        plan.spacing = std::max(kMinCrownSpacing, reach * kMaxTreeScale);
        trees = layOutForest(plan, layout_rnd);
    }

    std::vector<ForestVariant> variants;
    // Walks `planted` in the order it was filled, species by species and variant by variant; these
    // loops must match the growing ones or variants get the wrong model.
    std::size_t next = 0;
    for (std::size_t s = 0; s < species.size(); ++s)
        for (int v = 0; v < plan.variants[s]; ++v) {
            ForestVariant variant;
            // A plain pointer: `planted` keeps ownership and must outlive composeForest.
            variant.glb = planted[next++].get();
            variant.name = sideName(species[s].name, v);
            variant.tree_name = species[s].name;
            for (const ForestTree& t : trees)
                if (t.species == static_cast<int>(s) && t.variant == v)
                    variant.trees.push_back(treeTransform(t.x, t.z, t.turn, t.scale));
            variants.push_back(std::move(variant));
        }
    // Opened only once all variants are planted and the layout has succeeded; the file takes its
    // name at commit(), after composing is complete.
    SafeFileWriter out(file_name);
    composeForest(out, variants, options.instancing);
    out.commit();
    return {plan.spacing, static_cast<int64_t>(trees.size()), static_cast<int>(variants.size())};
}

}  // namespace vimble::forest
