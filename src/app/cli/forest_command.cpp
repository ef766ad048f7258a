// `vimble forest OUT.glb --species NAME:COUNT,... --area WxD [options]`:
// grows a few seeded variants of every species, plants each once and
// writes one glb file in which many trees of them stand on the area
// (export/forest/forest_export.h).

#include <algorithm>
#include <cassert>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/cli/commands.h"
#include "app/cli/force_option.h"
#include "app/cli/level_json.h"
#include "app/cli/model_options.h"
#include "app/cli/sample_library.h"
#include "app/cli/seed_option.h"
#include "app/cli/wind_option.h"
#include "export/export_model.h"
#include "export/forest/forest_export.h"
#include "export/forest/forest_layout.h"
#include "export/forest/poisson_disc.h"
#include "export/lod/lod_levels.h"
#include "tree/error.h"

namespace vimble::cli {

// The lists at the end must agree with what cmdForest reads: parseCommandLine refuses an option
// that is missing here, and one that is listed but not read would be accepted without effect.
const CommandSyntax kForestCommand{
    "forest",
    "Usage: vimble forest OUT.glb --species NAME:COUNT[,NAME:COUNT...] --area WxD\n"
    "                     [--variants K] [--seed N] [--spacing M]\n"
    "                     [--instancing gpu|nodes] [--leaves outline|card] [--lod N]\n"
    "                     [--wind none|standard|hierarchical] [--force]\n"
    "\n"
    "Grows K seeded variants of every species, plants each once and writes one\n"
    "glTF binary file OUT.glb in which COUNT trees of every species stand on an\n"
    "area of W x D metres centred on the origin, each a variant's copy turned\n"
    "about the up axis and a little larger or smaller, no two trunks closer than\n"
    "the spacing.\n"
    "\n"
    "Options:\n"
    "  --species LIST    the species and how many trees of each, as oak:40 or\n"
    "                    oak:40,spruce:25; NAME is a sample (vimble samples) or\n"
    "                    a description file (.dat or .json)\n"
    "  --area WxD        the area's width (x) and depth (z) in metres, as 60x40\n"
    "  --variants K      variants of each species, 1..64 (default 3); a species\n"
    "                    of fewer trees has as many as its trees\n"
    "  --seed N          seed the forest with N (0..18446744073709551615): the\n"
    "                    same species and seed give the same file; without it\n"
    "                    the clock\n"
    "  --spacing M       the least distance between two trunks in metres\n"
    "                    (default: the widest crown's reach from its trunk,\n"
    "                    at least 2)\n"
    "  --instancing HOW  gpu (the default): every variant's meshes drawn once per\n"
    "                    tree by EXT_mesh_gpu_instancing, which the file then\n"
    "                    requires; nodes: a node per tree, the meshes still\n"
    "                    stored once, for readers without the extension\n"
    "  --leaves FORM     outline (the default) or card, as for plant\n"
    "  --lod N           N levels of detail (1 to 4, default 1) of every variant,\n"
    "                    as for plant, instanced together\n"
    "  --wind DATA       standard (the default), hierarchical or none: the wind\n"
    "                    data of every variant's vertices, as for plant\n"
    "  --force           replace OUT also when it is write-protected\n",
    {"--species", "--area", "--variants", "--seed", "--spacing", "--instancing", "--leaves",
     "--lod", "--wind"},
    {kForceOption}};

namespace {

// One item of --species as the user wrote it. The name may be a sample or a path and is resolved
// only in loadSpecies; parseSpecies lets through only counts from 1 to the forest's limit.
struct SpeciesCount {
    std::string name;
    int64_t count = 0;
};

// A count of 1 .. `most` in the plain digits a seed takes.
std::optional<int64_t> parseCount(std::string_view text, int64_t most) {
    assert(most >= 1);
    const std::optional<uint64_t> value = parseDigits(text);
    // The comparison is unsigned, so a number too large for int64_t is refused before the cast
    // could change it. With `most` 64, "64" passes while "0" and "65" give nothing.
    if (!value || *value < 1 || *value > static_cast<uint64_t>(most))
        return std::nullopt;
    return static_cast<int64_t>(*value);
}

// A plain decimal number of metres: digits with a point at most, no sign,
// no exponent.
std::optional<double> parseMetres(std::string_view text) {
    // The character test keeps out forms that from_chars would accept, such as "-5", "1e3", "inf"
    // and "nan".
    if (text.empty() || std::count(text.begin(), text.end(), '.') > 1 ||
        !std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // A lone "." gets past the test above but holds no number, so from_chars reports an error.
    // Zero is a valid result here; the callers check the range.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "oak:40,spruce:25", or the usage error's reason.
std::optional<std::vector<SpeciesCount>> parseSpecies(std::string_view text, std::string& reason) {
    std::vector<SpeciesCount> list;
    int64_t total = 0;
    std::size_t start = 0;
    // The bound is inclusive so that an empty text or a trailing comma yields one empty item,
    // which is then refused. For "oak:40,spruce:25", 16 characters long, the first comma is at 6
    // and the next item starts at 7; no comma follows, so the end is 16, `start` becomes 17 and
    // the loop stops.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        start = comma + 1;
        // The count follows the last colon, so a file name may hold one.
        const std::size_t colon = item.rfind(':');
        // Refuses an empty item, one without a colon and one without a name, as ":5". An empty
        // count, as in "oak:", gets past this and is refused by parseCount.
        if (item.empty() || colon == std::string_view::npos || colon == 0) {
            reason = "'" + std::string(item) + "' is not NAME:COUNT, such as oak:40";
            return std::nullopt;
        }
        const std::string name(item.substr(0, colon));
        const std::optional<int64_t> count =
            parseCount(item.substr(colon + 1), forest::kMaxForestTrees);
        if (!count) {
            reason = "'" + std::string(item) + "': the count must be a number of trees 1.." +
                     std::to_string(forest::kMaxForestTrees);
            return std::nullopt;
        }
        // Compares the names as written. Two paths to different files with the same stem pass here
        // and are caught in cmdForest once they are loaded.
        if (std::any_of(list.begin(), list.end(),
                        [&](const SpeciesCount& s) { return s.name == name; })) {
            reason = "'" + name + "' is given twice in --species";
            return std::nullopt;
        }
        total += *count;
        // Checked after every item, so the sum never goes beyond twice the limit before it is
        // refused.
        if (total > forest::kMaxForestTrees) {
            reason = "--species asks for more than the " + std::to_string(forest::kMaxForestTrees) +
                     " trees a forest may have";
            return std::nullopt;
        }
        list.push_back({name, *count});
    }
    return list;
}

// A species by its name: a description file when the name ends in .dat or
// .json, else a sample.
forest::ForestSpecies loadSpecies(const SpeciesCount& wanted, std::ostream& err) {
    LoadedTree tree;
    forest::ForestSpecies species;
    const TreeFileKind kind = treeFileKind(wanted.name);
    if (kind == TreeFileKind::Unknown) {
        tree = SampleLibrary::forProgram(runningProgram()).load(wanted.name);
        species.name = wanted.name;
    } else {
        tree = loadTree(wanted.name, kind);
        // The folder and the extension are dropped, so "woods/oak.dat" is called "oak" in the
        // forest. That is how two different items can end up with one name.
        species.name = std::filesystem::path(wanted.name).stem().string();
    }
    // The warning carries the species' name, since one run may load several. It does not stop the
    // forest.
    if (tree.warning)
        err << "vimble: warning: " << wanted.name << ": " << *tree.warning << '\n';
    species.levels = std::move(tree.levels);
    species.shapes = tree.shapes;
    species.count = wanted.count;
    return species;
}

// Nanoseconds since the clock's epoch, so that runs shortly after one another normally get
// different seeds.
uint64_t clockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

}  // namespace

// Works in stages: every option is checked first, and a mistake returns kExitUsage before a
// description is loaded. Then come the write protection, the loading of the species and the
// export. A failure in these later stages is thrown as an Error, which dispatch turns into exit
// status 1.
int cmdForest(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const CommandSyntax& syntax = kForestCommand;
    if (!hasNames(syntax, line, 1, err))
        return kExitUsage;
    const std::string& model_path = line.names[0];
    if (ModelFormatOf(model_path) != ModelFormat::Glb)
        return usageError(
            err, syntax.name,
            "'" + model_path + "': a forest is a glTF binary file; the name must end in .glb");
    forest::ForestOptions options;
    const std::string* species_text = line.value("--species");
    if (!species_text)
        return usageError(err, syntax.name, "forest needs --species, as --species oak:40");
    std::string reason;
    // Only the text is taken apart here. The species are loaded after the remaining options have
    // been checked, so a mistyped option is reported without reading any tree.
    const std::optional<std::vector<SpeciesCount>> wanted = parseSpecies(*species_text, reason);
    if (!wanted)
        return usageError(err, syntax.name, reason);
    const std::string* area = line.value("--area");
    if (!area)
        return usageError(err, syntax.name, "forest needs --area, as --area 60x40");
    {
        // Splits at the first x of either case: "60x40" has it at 2, giving "60" and "40". A
        // second x stays in the depth's text, where parseMetres refuses it. Without an x both
        // sides are empty, so the one test below covers every mistake.
        const std::size_t x = area->find_first_of("xX");
        const std::optional<double> width =
            x == std::string::npos ? std::nullopt : parseMetres(area->substr(0, x));
        const std::optional<double> depth =
            x == std::string::npos ? std::nullopt : parseMetres(area->substr(x + 1));
        // The two emptiness tests must stay in front, as the later ones dereference the values.
        // Zero has to be refused here because parseMetres accepts it.
        if (!width || !depth || *width <= 0 || *depth <= 0 || *width > forest::kMaxSide ||
            *depth > forest::kMaxSide)
            return usageError(err, syntax.name,
                              "'" + *area + "' is not an area WxD in metres, as 60x40, each " +
                                  "side above 0 and at most " +
                                  forest::metresText(forest::kMaxSide));
        options.width = *width;
        options.depth = *depth;
    }
    // The level, leaf and wind options work alike: a helper judges the text and is handed
    // options.plant, and its false becomes the usage error. An option that is not given leaves the
    // defaults of ForestOptions in place.
    if (const std::string* text = line.value("--lod"))
        if (!applyLevelsOfDetail(*text, options.plant))
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a number of levels of detail: 1 to " +
                                  std::to_string(kMaxLevelsOfDetail));
    if (const std::string* text = line.value("--variants")) {
        const std::optional<int64_t> k = parseCount(*text, forest::kMaxVariants);
        if (!k)
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a number of variants 1.." +
                                  std::to_string(forest::kMaxVariants));
        options.variants = static_cast<int>(*k);
    }
    // When this is not given, options.spacing is left untouched and the distance in use is known
    // only from the export's result, which the last line prints.
    if (const std::string* text = line.value("--spacing")) {
        const std::optional<double> spacing = parseMetres(*text);
        if (!spacing || *spacing < forest::kMinSpacing || *spacing > forest::kMaxSide)
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a spacing in metres " +
                                  forest::metresText(forest::kMinSpacing) + ".." +
                                  forest::metresText(forest::kMaxSide));
        options.spacing = *spacing;
    }
    if (const std::string* text = line.value("--instancing")) {
        if (*text == "gpu")
            options.instancing = forest::ForestInstancing::kGpu;
        else if (*text == "nodes")
            options.instancing = forest::ForestInstancing::kNodes;
        else
            return usageError(err, syntax.name,
                              "'" + *text + "' is not an instancing: gpu or nodes");
    }
    if (const std::string* text = line.value("--leaves"))
        if (!applyLeafForm(*text, options.plant))
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a leaf form: " + kLeafForms);
    if (const std::string* text = line.value("--wind"))
        if (!applyWindChoice(*text, options.plant))
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a choice of wind data: " + kWindChoices);
    // A seed that cannot be read is an error and does not fall back to the clock, since the user
    // asked for a forest that can be repeated.
    if (const std::string* text = line.value("--seed")) {
        const std::optional<uint64_t> seed = parseSeed(*text);
        if (!seed)
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a valid seed, a number " + kSeedRange);
        options.seed = *seed;
    } else {
        options.seed = clockSeed();
    }
    // Comes after the option checks, so usage errors are reported first, and before loading and
    // growing, so that a refusal costs no work.
    refuseWriteProtected(syntax, line, {model_path});

    // Keeps the order of `wanted`, so species[i] belongs to (*wanted)[i]; the message below relies
    // on that.
    std::vector<forest::ForestSpecies> species;
    for (const SpeciesCount& w : *wanted)
        species.push_back(loadSpecies(w, err));
    // Compares each pair once, with j as the earlier item, so the message names them in the order
    // given. "a/oak.dat:2,b/oak.dat:3" ends here, as both are called "oak". This is an Error and
    // not a usage error, so the exit status is 1.
    for (std::size_t i = 0; i < species.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (species[i].name == species[j].name)
                throw Error("'" + (*wanted)[j].name + "' and '" + (*wanted)[i].name +
                            "' are both called " + species[i].name +
                            " in the forest; rename one of the files");
    const forest::ForestMade made = forest::ExportForest(model_path, species, options);
    // Reports the numbers the export returned, not the options, because the spacing may not have
    // been given. It is written after the export, so a failed one prints no summary.
    out << model_path << ": " << made.trees << (made.trees == 1 ? " tree" : " trees") << " of "
        << made.variants << (made.variants == 1 ? " variant" : " variants") << ", trunks at least "
        << forest::metresText(made.spacing) << " m apart\n";
    return kExitOk;
}

}  // namespace vimble::cli
