// `vimble plant TREE.dat OUT [--seed N]`: grows the description and writes
// the tree as a model file, in the format that OUT's extension names, as
// "Plant..." does in the window. Growth and export draw from one generator
// in order, so a seed fixes the whole model.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/commands.h"
#include "export/export_model.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/property_file.h"
#include "tree/random.h"

namespace vimble::cli {

namespace {

constexpr const char* kPlantUsage =
    "vimble: usage: vimble plant TREE.dat OUT.{cob,obj,glb,dxf} [--seed N]\n";

struct PlantArgs {
    std::string tree;
    std::string model;
    std::optional<uint64_t> seed;
};

// A seed is plain decimal digits that fit 64 bits: no sign, no blanks.
std::optional<uint64_t> parseSeed(std::string_view text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto res = std::from_chars(text.data(), end, value);
    if (res.ec != std::errc() || res.ptr != end)
        return std::nullopt;
    return value;
}

// Two names and at most one --seed, in any order. Returns nullopt on a usage
// error, after saying what was wrong.
std::optional<PlantArgs> parseArgs(const Args& args, std::ostream& err) {
    PlantArgs parsed;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--seed") {
            names.push_back(args[i]);
            continue;
        }
        if (parsed.seed || i + 1 == args.size()) {
            err << (parsed.seed ? "vimble: --seed is given twice\n"
                                : "vimble: --seed needs a number\n");
            return std::nullopt;
        }
        parsed.seed = parseSeed(args[++i]);
        if (!parsed.seed) {
            err << "vimble: '" << args[i]
                << "' is not a valid seed (a number 0..18446744073709551615)\n";
            return std::nullopt;
        }
    }
    if (names.size() != 2)
        return std::nullopt;
    parsed.tree = names[0];
    parsed.model = names[1];
    return parsed;
}

}  // namespace

int cmdPlant(const Args& args, std::ostream& /*out*/, std::ostream& err) {
    const std::optional<PlantArgs> parsed = parseArgs(args, err);
    if (!parsed) {
        err << kPlantUsage;
        return kExitUsage;
    }
    // The model's extension picks its writer.
    const std::optional<ModelFormat> format = ModelFormatOf(parsed->model);
    if (!format) {
        err << "vimble: cannot plant '" << parsed->model << "': the model's name must end in "
            << ModelExtensionList() << "\n"
            << kPlantUsage;
        return kExitUsage;
    }
    LevelList levels;
    LeafShapes shapes;
    InitLeafShapes(shapes);
    const LoadReport report = LoadProperties(parsed->tree, levels, shapes);
    if (report.warning)
        err << "vimble: warning: " << *report.warning << '\n';
    if (levels.empty())
        throw Error(kNoPropertiesSet);
    Random rnd = parsed->seed ? Random(*parsed->seed) : Random::fromClock();
    SegmentList segments;
    GrowTree(levels, segments, rnd);
    ExportModel(*format, parsed->model, segments, levels, shapes, rnd);
    return kExitOk;
}

}  // namespace vimble::cli
