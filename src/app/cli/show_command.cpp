// `vimble show TREE`: prints the description as JSON, read from either form
// (which checks it).

#include <ostream>

#include "app/cli/commands.h"
#include "app/cli/level_json.h"

namespace vimble::cli {

const CommandSyntax kShowCommand{
    "show",
    "Usage: vimble show TREE\n"
    "\n"
    "Prints the tree description TREE as JSON: {\"levels\": [ {...}, ... ]}. TREE is\n"
    "a property file (.dat) or the JSON form (.json); reading it checks every\n"
    "field, and a description of no levels is refused.\n",
    {}};

int cmdShow(const CommandLine& line, std::ostream& out, std::ostream& err) {
    if (!hasNames(kShowCommand, line, 1, err))
        return kExitUsage;
    const std::string& path = line.names[0];
    const std::optional<TreeFileKind> kind = descriptionKind(kShowCommand, path, err);
    if (!kind)
        return kExitUsage;
    const LoadedTree tree = loadTree(path, *kind);
    // The whole text first: a failure must not leave half a listing.
    const std::string text = levelsToJson(tree.levels);
    if (tree.warning)
        err << "vimble: warning: " << *tree.warning << '\n';
    out << text;
    return kExitOk;
}

}  // namespace vimble::cli
