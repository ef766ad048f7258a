// `vimble convert IN OUT`: between the property file and the JSON form, the
// kinds taken from the names' extensions. Same kind on both sides gives a
// normalised copy (link bytes cleared, booleans 0 or 1, JSON re-indented).

#include <ostream>

#include "app/cli/commands.h"
#include "app/cli/force_option.h"
#include "app/cli/level_json.h"

namespace vimble::cli {

const CommandSyntax kConvertCommand{
    "convert",
    "Usage: vimble convert IN OUT [--force]\n"
    "\n"
    "Converts the tree description IN into OUT, each a property file (.dat) or the\n"
    "JSON form (.json) by its extension. The same kind on both sides gives a\n"
    "normalised copy. OUT is replaced only when IN was read completely, and when\n"
    "it is write-protected only with --force.\n",
    {},
    {kForceOption}};

int cmdConvert(const CommandLine& line, std::ostream& /*out*/, std::ostream& err) {
    if (!hasNames(kConvertCommand, line, 2, err))
        return kExitUsage;
    const std::string& in_path = line.names[0];
    const std::string& out_path = line.names[1];
    const std::optional<TreeFileKind> in_kind = descriptionKind(kConvertCommand, in_path, err);
    if (!in_kind)
        return kExitUsage;
    const std::optional<TreeFileKind> out_kind = descriptionKind(kConvertCommand, out_path, err);
    if (!out_kind)
        return kExitUsage;
    refuseWriteProtected(kConvertCommand, line, {out_path});
    const LoadedTree tree = loadTree(in_path, *in_kind);
    // A JSON description keeps its seed; a property file has no room for it.
    saveTree(out_path, *out_kind, tree.levels, tree.seed);
    if (tree.warning)
        err << "vimble: warning: " << *tree.warning << '\n';
    return kExitOk;
}

}  // namespace vimble::cli
