// The whole pipeline of Plant on a bounded tree, twice: in process as the
// window runs it (property file bytes, growth from the input's seed, the
// model file), and as `vimble plant` with that seed. A failure anywhere must
// be an Error the user can read, on one line from the command, and must leave
// no file behind; a success writes a model a COB reader can load, the same
// bytes both ways.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/commands.h"
#include "cob_check.h"
#include "description_forms.h"
#include "export/formats/export_cob.h"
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

// For working on a reproducer by hand: VIMBLE_FUZZ_TREE=<file.dat> writes
// the decoded description there (for `vimble show` and `vimble plant` with
// the printed seed), and VIMBLE_FUZZ_VERBOSE says what became of it.
bool verbose() {
    return std::getenv("VIMBLE_FUZZ_VERBOSE") != nullptr;
}

void describe(const LevelList& levels, const std::string& tree, uint64_t seed,
              std::size_t segment_bound) {
    if (const char* path = std::getenv("VIMBLE_FUZZ_TREE")) {
        std::ofstream(path, std::ios::binary) << tree;
        std::fprintf(stderr, "tree written to %s, seed %llu\n", path,
                     static_cast<unsigned long long>(seed));
    }
    if (verbose())
        std::fprintf(stderr, "at most %zu segments, %zu wood and %zu leaf vertices\n",
                     segment_bound, woodVertexBound(levels), leafVertexBound(levels));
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

// A numeric failure keeps the platform's words but says where and why
// ("level 3: LengthCuts -1 leaves no segment length (Division by zero)"):
// the words alone tell the user nothing to change.
void checkExplained(std::string_view text) {
    for (const char* bare : {kRangeCheckError, kIntegerOverflow, kDivisionByZero,
                             kInvalidFloatingPoint, kFloatingPointOverflow})
        fuzzCheck(text != bare, "a numeric failure that says neither where nor why", text);
}

// The model's bytes, taken out of the scratch folder, which must hold
// nothing else.
std::string takeModel(const ScratchDir& dir, const char* who) {
    fuzzCheck(dir.names() == std::vector<std::string>{"tree.cob"}, who,
              "left other files than the model");
    std::string bytes = readWholeFile(dir.file("tree.cob"));
    dir.remove("tree.cob");
    return bytes;
}

// Grows and plants as the window does; the model's bytes, or nothing after
// an Error.
std::optional<std::string> plantInProcess(const ScratchDir& dir, const LoadedProperties& d,
                                          uint64_t seed, std::size_t segment_bound) {
    Random rnd(seed);
    SegmentList segments;
    try {
        GrowTree(d.levels, segments, rnd);
    } catch (const Error& e) {
        checkErrorText(e);
        checkExplained(e.what());
        checkSegments(segments, d.levels);
        return std::nullopt;
    }
    checkSegments(segments, d.levels);
    if (verbose())
        std::fprintf(stderr, "grew %zu segments\n", segments.size());
    fuzzCheck(segments.size() <= segment_bound, "growth made more segments than it can");
    try {
        ExportCob(dir.file("tree.cob"), segments, d.levels, d.shapes, rnd);
    } catch (const Error& e) {
        if (verbose())
            std::fprintf(stderr, "export: %s\n", e.what());
        checkErrorText(e);
        checkExplained(e.what());
        fuzzCheck(dir.names().empty(), "a failed export left a file behind");
        return std::nullopt;
    }
    return takeModel(dir, "an export");
}

// Every line the command writes to stderr is "vimble: <text>": warnings
// first, then at most one error, which is there exactly when it failed.
void checkCommandMessages(const std::string& messages, bool failed) {
    constexpr std::string_view kPrefix = "vimble: ";
    constexpr std::string_view kWarning = "vimble: warning: ";
    std::string_view rest = messages;
    int errors = 0;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        fuzzCheck(eol != std::string_view::npos, "a command message without a line end", messages);
        const std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol + 1);
        fuzzCheck(line.substr(0, kPrefix.size()) == kPrefix, "a command message without its name",
                  messages);
        fuzzCheck(errors == 0, "a command message after the error", messages);
        if (line.substr(0, kWarning.size()) != kWarning)
            ++errors;
        checkErrorText(Error(std::string(line.substr(kPrefix.size()))));
        checkExplained(line.substr(kPrefix.size()));
    }
    fuzzCheck(
        errors == (failed ? 1 : 0),
        failed ? "a failed command does not say why" : "a command that worked reports an error",
        messages);
}

// As a user runs it: `vimble plant tree.dat tree.cob --seed N`.
std::optional<std::string> plantByCommand(const ScratchDir& dir, const std::string& tree,
                                          uint64_t seed) {
    dir.put("tree.dat", tree);
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::runCli(
        {"plant", dir.file("tree.dat"), dir.file("tree.cob"), "--seed", std::to_string(seed)}, out,
        err);
    dir.remove("tree.dat");
    if (verbose())
        std::fprintf(stderr, "plant command: exit %d\n%s", status, err.str().c_str());
    fuzzCheck(status == cli::kExitOk || status == cli::kExitFailure,
              "a proper plant command is called a usage error", err.str());
    fuzzCheck(out.str().empty(), "plant wrote to stdout", out.str());
    checkCommandMessages(err.str(), status != cli::kExitOk);
    if (status != cli::kExitOk) {
        fuzzCheck(dir.names().empty(), "a failed plant command left a file behind");
        return std::nullopt;
    }
    return takeModel(dir, "the plant command");
}

void checkInput(const uint8_t* data, std::size_t size) {
    static const ScratchDir dir("fuzz_plant.");
    const PlantInput input = decodePlantInput({data, size});
    const std::size_t segment_bound = segmentBound(input.levels);
    fuzzCheck(segment_bound <= kSegmentBudget && woodVertexBound(input.levels) <= kVertexBudget &&
                  leafVertexBound(input.levels) <= kVertexBudget,
              "the description was not bounded");

    // Both ways read the tree from the bytes of its property file.
    const std::string tree = propertyBytes(input.levels);
    describe(input.levels, tree, input.seed, segment_bound);
    const LoadedProperties d =
        mustLoadProperties(tree, "the property file of a description does not load");
    const std::optional<std::string> model = plantInProcess(dir, d, input.seed, segment_bound);
    if (model)
        checkCobModel(*model);
    // The command may refuse what the window would ask about (a large
    // model), never plant what does not grow, and with the same seed it
    // writes the same bytes.
    const std::optional<std::string> by_command = plantByCommand(dir, tree, input.seed);
    if (by_command)
        fuzzCheck(by_command == model, model ? "the plant command wrote another model"
                                             : "the plant command planted a tree that fails");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return runChecks(data, size, [&] { checkInput(data, size); });
}
