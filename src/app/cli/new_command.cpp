// `vimble new OUT`: the description that Add makes in an empty list, as a
// starting point for editing: a property file for a ".dat" name, the JSON
// form for a ".json" name. With --sample NAME, one of the sample trees.

#include <ostream>

#include "app/cli/commands.h"
#include "app/cli/force_option.h"
#include "app/cli/level_json.h"
#include "app/cli/sample_library.h"
#include "tree/level_list.h"
#include "tree/profile.h"

namespace vimble::cli {

const CommandSyntax kNewCommand{
    "new",
    "Usage: vimble new OUT [--force]\n"
    "       vimble new --sample NAME OUT [--force]\n"
    "\n"
    "Writes a tree description of one level with the default values to OUT: a\n"
    "property file when OUT ends in .dat, its JSON form when it ends in .json.\n"
    "A file of that name is replaced (through a link, to the link's target); one\n"
    "that is write-protected only with --force.\n"
    "\n"
    "With --sample NAME it writes the sample tree NAME instead (\"vimble samples\"\n"
    "lists them); a .json file keeps the seed the sample was made with.\n",
    {"--sample"},
    {kForceOption}};

int cmdNew(const CommandLine& line, std::ostream& /*out*/, std::ostream& err) {
    if (!hasNames(kNewCommand, line, 1, err))
        return kExitUsage;
    const std::string& path = line.names[0];
    const std::optional<TreeFileKind> kind = descriptionKind(kNewCommand, path, err);
    if (!kind)
        return kExitUsage;
    refuseWriteProtected(kNewCommand, line, {path});
    if (const std::string* sample = line.value("--sample"))
        return newFromSample(*sample, path, *kind, err);
    const GeneratorSettings settings;
    LevelList levels;
    levels.AddLevel(settings.Deviation);
    saveTree(path, *kind, levels);
    // One level grows a bare trunk, which surprises a first-time user: point
    // at the samples, the usual place to start from.
    err << "vimble: note: '" << path
        << "' holds one level, a bare trunk; \"vimble samples\" lists fuller trees and "
           "\"vimble new --sample NAME OUT\" writes one\n";
    return kExitOk;
}

}  // namespace vimble::cli
