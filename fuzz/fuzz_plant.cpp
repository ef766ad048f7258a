// The whole pipeline of `vimble plant` on a bounded tree: the description
// goes through the property file reader, grows from the input's seed and is
// written as a model. A failure anywhere must be an Error the user can read
// and must leave no file behind; a success writes a model a COB reader can
// load. The same seed plants the same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cob_check.h"
#include "description_forms.h"
#include "export/export_cob.h"
#include "fuzz_check.h"
#include "grow/growth.h"
#include "plant_input.h"
#include "scratch_dir.h"
#include "tree/error.h"
#include "tree/leaf_shape.h"
#include "tree/property_file.h"
#include "tree/random.h"
#include "tree/safe_file.h"

using namespace vimble;
using namespace vimble::fuzz;

namespace {

// Small models are planted twice to see that nothing but the seed decides
// the bytes (an uninitialised value would show up as a difference).
constexpr std::size_t kReplantVertices = 5000;

// With VIMBLE_FUZZ_VERBOSE set, says what an input grew into, for working
// on a reproducer by hand.
void describe(const LevelList& levels, std::size_t segment_bound) {
    if (!std::getenv("VIMBLE_FUZZ_VERBOSE"))
        return;
    for (int i = 0; i < levels.CountLevels(); ++i) {
        const TLevel& v = levels[i];
        std::fprintf(stderr,
                     "level %d: LengthCuts %d DiameterCuts %d ChildMin %d ChildMax %d "
                     "LeafNumber %d LeafType %d Length %g LengthNoise %g\n",
                     i + 1, v.LengthCuts, v.DiameterCuts, v.ChildMin, v.ChildMax, v.LeafNumber,
                     v.LeafType, v.Length, v.LengthNoise);
    }
    std::fprintf(stderr, "at most %zu segments, %zu wood and %zu leaf vertices\n", segment_bound,
                 woodVertexBound(levels), leafVertexBound(levels));
}

// Kept or not, the segments in the list are whole: each hangs from an
// earlier segment of the level before it.
void checkSegments(const SegmentList& segments, const LevelList& levels) {
    fuzzCheck(!segments.empty() && segments[0].Level == -1, "the root stub is missing");
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const TSegment& s = segments[i];
        fuzzCheck(s.Parent >= 0 && static_cast<std::size_t>(s.Parent) < i,
                  "a segment hangs from no earlier segment");
        fuzzCheck(s.Level >= 0 && s.Level < levels.CountLevels(), "a segment of no level");
        fuzzCheck(segments[static_cast<std::size_t>(s.Parent)].Level == s.Level - 1,
                  "a segment hangs from a segment of the wrong level");
        fuzzCheck(s.Position >= 0 && s.Position < kProfileCells, "a segment outside its profile");
    }
}

// Grows and plants; returns the model's bytes, or nothing after an Error.
std::optional<std::string> plant(const ScratchDir& dir, const LoadedProperties& d, uint64_t seed,
                                 std::size_t segment_bound) {
    Random rnd(seed);
    SegmentList segments;
    try {
        GrowTree(d.levels, segments, rnd);
    } catch (const Error& e) {
        checkErrorText(e);
        checkSegments(segments, d.levels);
        return std::nullopt;
    }
    checkSegments(segments, d.levels);
    if (std::getenv("VIMBLE_FUZZ_VERBOSE"))
        std::fprintf(stderr, "grew %zu segments\n", segments.size());
    fuzzCheck(segments.size() <= segment_bound, "growth made more segments than it can");

    const std::string model = dir.file("tree.cob");
    try {
        ExportCob(model, segments, d.levels, d.shapes, rnd);
    } catch (const Error& e) {
        checkErrorText(e);
        fuzzCheck(dir.names().empty(), "a failed export left a file behind");
        return std::nullopt;
    }
    fuzzCheck(dir.names() == std::vector<std::string>{"tree.cob"},
              "an export left other files than the model");
    std::string bytes = readWholeFile(model);
    dir.remove("tree.cob");
    return bytes;
}

void checkInput(const uint8_t* data, std::size_t size) {
    static const ScratchDir dir("fuzz_plant.");
    const PlantInput input = decodePlantInput({data, size});
    const std::size_t segment_bound = segmentBound(input.levels);
    fuzzCheck(segment_bound <= kSegmentBudget && woodVertexBound(input.levels) <= kVertexBudget,
              "the description was not bounded");

    describe(input.levels, segment_bound);
    // As the command reads a tree: from the bytes of its property file.
    const LoadedProperties d = mustLoadProperties(
        propertyBytes(input.levels), "the property file of a description does not load");
    const std::optional<std::string> model = plant(dir, d, input.seed, segment_bound);
    if (!model)
        return;
    checkCobModel(*model);
    if (woodVertexBound(d.levels) + leafVertexBound(d.levels) <= kReplantVertices)
        fuzzCheck(plant(dir, d, input.seed, segment_bound) == model,
                  "the same seed planted another model");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return runChecks(data, size, [&] { checkInput(data, size); });
}
