// `vimble plant TREE OUT [options]`: grows the description
// and writes the tree as a model file, in the format that OUT's extension
// names, as "Plant..." does in the window. Growth and export draw from one
// generator in order, so a seed fixes the whole model.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/commands.h"
#include "app/cli/force_option.h"
#include "app/cli/level_json.h"
#include "app/cli/model_options.h"
#include "app/cli/seed_option.h"
#include "app/cli/wind_option.h"
#include "export/export_model.h"
#include "export/lod/lod_levels.h"
#include "export/model_size.h"
#include "export/pictures/png_file.h"
#include "export/plant_options.h"
#include "export/wind/wind_layout.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/random.h"
#include "tree/safe_file.h"

namespace vimble::cli {

const CommandSyntax kPlantCommand{
    "plant",
    "Usage: vimble plant TREE OUT [--seed N] [--max-size SIZE] [--leaves outline|card]\n"
    "                             [--up y|z] [--bark FILE.png] [--leaf FILE.png]\n"
    "                             [--lod N] [--impostor]\n"
    "                             [--wind none|standard|hierarchical]\n"
    "                             [--wind-layout NAME]\n"
    "                             [--compress] [--force]\n"
    "\n"
    "Grows the tree description TREE (.dat or .json) and writes the tree as the\n"
    "model file OUT: COB, OBJ (+ MTL), glTF binary or DXF, chosen by OUT's\n"
    "extension (.cob, .obj, .glb, .dxf).\n"
    "\n"
    "Options:\n"
    "  --seed N         seed the generator with N (0..18446744073709551615): the\n"
    "                   same description and seed give the same model; without\n"
    "                   it the description's own seed (\"seed\" of the JSON\n"
    "                   form), else the clock\n"
    "  --max-size SIZE  refuse a model larger than SIZE (default 2G), estimated\n"
    "                   as COB text before anything is written; SIZE is a number\n"
    "                   of bytes, or one with K, M, G or T (powers of 1024)\n"
    "  --leaves FORM    outline (the default): every leaf the polygon of its\n"
    "                   outline; card: every leaf one quad (two triangles) that\n"
    "                   its picture's alpha cuts to the outline, as games draw\n"
    "                   foliage (OBJ, glTF and DXF; COB keeps its outlines)\n"
    "  --up AXIS        y (the default): OBJ written +Y up, as glTF always is,\n"
    "                   the trunk standing on y = 0; z: the model's own axes\n"
    "                   (COB and DXF are always Z up)\n"
    "  --bark FILE.png  the bark picture of OBJ and glTF models instead of the\n"
    "                   program's own (then without a normal map)\n"
    "  --leaf FILE.png  the leaf picture instead of the program's own: the\n"
    "                   outline's box fills it, the leaf's base at the bottom\n"
    "                   centre; its alpha cuts the leaf\n"
    "  --lod N          N levels of detail (1 to 4, default 1) in one .glb or .obj:\n"
    "                   the full model and ever lighter ones of at most 50, 20\n"
    "                   and 5 % of its triangles, named Tree_LOD0 to Tree_LOD3\n"
    "  --impostor       a level after the last of crossed quads that show\n"
    "                   pictures of the tree the program renders (.glb, .obj)\n"
    "  --wind DATA      standard (the default): every .glb vertex carries its wind\n"
    "                   (COLOR_0 sway, phase, depth, flutter; _PIVOT, the point\n"
    "                   its branch turns about); hierarchical: _PARENT_PIVOT\n"
    "                   too, its parent branch's; none: leave them out\n"
    "  --wind-layout NAME  the order of the wind colour's channels for an\n"
    "                   engine: standard, flutter-phase-stiffness or\n"
    "                   flutter-sway-phase (docs/wind.md)\n"
    "  --compress       a .glb about a quarter the size: the meshes quantized and\n"
    "                   packed by meshoptimizer (EXT_meshopt_compression,\n"
    "                   KHR_mesh_quantization), for readers that have both, as\n"
    "                   three.js and Babylon.js do\n"
    "  --force          replace OUT (and an OBJ model's material file and\n"
    "                   pictures) also when it is write-protected\n",
    {"--seed", "--max-size", "--leaves", "--up", "--bark", "--leaf", "--lod", "--wind",
     "--wind-layout"},
    {kForceOption, "--compress", "--impostor"}};

namespace {

// What a --max-size text is: a size, none that is 0 (no model is that
// small, so a limit of 0 bytes is a slip worth its own words), or no size.
struct SizeOption {
    std::optional<uint64_t> bytes;
    bool zero = false;
};

// "1500", "700K", "2G", "1t": bytes, or a number of KiB, MiB, GiB or TiB.
SizeOption parseSize(std::string_view text) {
    int shift = 0;
    if (!text.empty()) {
        switch (std::toupper(static_cast<unsigned char>(text.back()))) {
            case 'K':
                shift = 10;
                break;
            case 'M':
                shift = 20;
                break;
            case 'G':
                shift = 30;
                break;
            case 'T':
                shift = 40;
                break;
            default:
                break;
        }
    }
    if (shift > 0)
        text.remove_suffix(1);
    const std::optional<uint64_t> number = parseDigits(text);
    if (number && *number == 0)
        return {std::nullopt, true};
    if (!number || *number > (UINT64_MAX >> shift))
        return {};
    return {*number << shift, false};
}

// The --max-size that would let a model of `bytes` through, rounded up to a
// whole number of the largest unit that keeps it short.
std::string sizeOptionFor(uint64_t bytes) {
    for (const auto& [shift, unit] : {std::pair{40, 'T'}, {30, 'G'}, {20, 'M'}, {10, 'K'}})
        if (bytes >= uint64_t{1} << shift)
            return std::to_string(((bytes - 1) >> shift) + 1) + unit;
    return std::to_string(bytes);
}

}  // namespace

int cmdPlant(const CommandLine& line, std::ostream& /*out*/, std::ostream& err) {
    const CommandSyntax& syntax = kPlantCommand;
    if (!hasNames(syntax, line, 2, err))
        return kExitUsage;
    const std::string& tree_path = line.names[0];
    const std::string& model_path = line.names[1];
    std::optional<uint64_t> seed;
    if (const std::string* text = line.value("--seed")) {
        seed = parseSeed(*text);
        if (!seed)
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a valid seed, a number " + kSeedRange);
    }
    uint64_t max_size = kDefaultModelSizeLimit;
    if (const std::string* text = line.value("--max-size")) {
        const SizeOption size = parseSize(*text);
        if (size.zero)
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a valid size: the limit must be above 0");
        if (!size.bytes)
            return usageError(err, syntax.name,
                              "'" + *text +
                                  "' is not a valid size, a number of bytes or one with K, M, "
                                  "G or T");
        max_size = *size.bytes;
    }
    PlantOptions options;
    if (const std::string* text = line.value("--leaves"))
        if (!applyLeafForm(*text, options))
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a leaf form: " + kLeafForms);
    if (const std::string* text = line.value("--up")) {
        if (*text == "y" || *text == "Y")
            options.up = ModelUp::kY;
        else if (*text == "z" || *text == "Z")
            options.up = ModelUp::kZ;
        else
            return usageError(err, syntax.name, "'" + *text + "' is not an up axis: y or z");
    }
    if (const std::string* text = line.value("--lod"))
        if (!applyLevelsOfDetail(*text, options))
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a number of levels of detail: 1 to " +
                                  std::to_string(kMaxLevelsOfDetail));
    options.impostor = line.has("--impostor");
    if (const std::string* text = line.value("--wind"))
        if (!applyWindChoice(*text, options))
            return usageError(err, syntax.name,
                              "'" + *text + "' is not a choice of wind data: " + kWindChoices);
    const std::string* wind_layout = line.value("--wind-layout");
    if (wind_layout) {
        const std::optional<WindLayout> layout = windLayoutNamed(*wind_layout);
        if (!layout)
            return usageError(err, syntax.name,
                              "'" + *wind_layout + "' is not a wind layout: " + windLayoutNames());
        if (!options.wind)
            return usageError(err, syntax.name,
                              "--wind-layout: --wind none leaves out the colour it lays out");
        options.wind = *layout;
    }
    // The user's pictures are read and checked before anything is grown or
    // written: a wrong one is the user's to mend, and the folder stays as
    // it was.
    for (const auto& [option, picture] :
         {std::pair{"--bark", &options.bark}, std::pair{"--leaf", &options.leaf}}) {
        const std::string* path = line.value(option);
        if (!path)
            continue;
        try {
            *picture = readPngFile(*path);
        } catch (const Error& e) {
            return usageError(err, syntax.name, std::string(option) + ": " + e.what());
        }
    }
    const std::optional<TreeFileKind> kind = descriptionKind(syntax, tree_path, err);
    if (!kind)
        return kExitUsage;
    // The model's extension picks its writer.
    const std::optional<ModelFormat> format = ModelFormatOf(model_path);
    if (!format)
        return usageError(err, syntax.name,
                          "'" + model_path + "': unknown model type; the name must end in " +
                              ModelExtensionList());
    // A COB or DXF file holds one mesh of each part and has no way to name
    // one as a lighter version of another.
    if ((options.levels_of_detail > 1 || options.impostor) &&
        (*format == ModelFormat::Cob || *format == ModelFormat::Dxf))
        return usageError(err, syntax.name,
                          std::string(options.impostor ? "--impostor" : "--lod") + ": a ." +
                              kModelFormats[static_cast<std::size_t>(*format)].extension +
                              " model holds one mesh; levels of detail need .glb or .obj");
    // Only glb files carry wind data; asking for none of it is no error
    // with any format.
    const std::string* wind_text = line.value("--wind");
    if (*format != ModelFormat::Glb && (wind_layout || (wind_text && *wind_text != "none")))
        return usageError(err, syntax.name,
                          std::string(wind_layout ? "--wind-layout" : "--wind") +
                              ": wind data is for .glb models only");
    options.compress = line.has("--compress");
    if (options.compress && *format != ModelFormat::Glb)
        return usageError(err, syntax.name, "--compress is for .glb models only");
    // A write-protected file is refused before the tree is grown. An OBJ
    // model's material file and pictures lie beside the file a link points
    // to, as the writer puts them.
    refuseWriteProtected(syntax, line, filesPlantedAs(*format, model_path, options.impostor));

    const LoadedTree tree = loadTree(tree_path, *kind);
    if (tree.warning)
        err << "vimble: warning: " << *tree.warning << '\n';
    Random rnd = growthRandom(seed, tree.seed);
    SegmentList segments;
    GrowTree(tree.levels, segments, rnd);
    // A few kilobytes of description can grow a model of many gigabytes:
    // it is measured before a byte of it is written.
    const ModelSizeEstimate size = estimateModelSize(segments, tree.levels, tree.shapes);
    // Lighter levels of detail add at most their shares of the full model.
    const uint64_t estimate =
        options.levels_of_detail > 1
            ? static_cast<uint64_t>(static_cast<double>(size.cob_bytes) *
                                    levelsSizeFactor(options.levels_of_detail))
            : size.cob_bytes;
    if (estimate > max_size)
        throw Error("the model would take about " + sizeText(estimate) +
                    ", more than the limit of " + sizeText(max_size) +
                    "; plant it with --max-size " + sizeOptionFor(estimate) + " to allow that");
    ExportModel(*format, model_path, segments, tree.levels, tree.shapes, rnd, options);
    return kExitOk;
}

}  // namespace vimble::cli
