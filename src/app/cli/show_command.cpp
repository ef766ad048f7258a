// `vimble show TREE.dat`: prints the description as JSON. A ".json" name is
// read as JSON (which checks it); any other name as a property file, as the
// program's own Get does not care about the name either.

#include <ostream>

#include "app/cli/commands.h"
#include "app/cli/level_json.h"
#include "tree/error.h"

namespace vimble::cli {

int cmdShow(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "vimble: usage: vimble show TREE.dat\n";
        return kExitUsage;
    }
    const std::string& path = args[0];
    const TreeFileKind kind =
        treeFileKind(path) == TreeFileKind::Json ? TreeFileKind::Json : TreeFileKind::Property;
    const LoadedTree tree = loadTree(path, kind);
    // The whole text first: a failure must not leave half a listing.
    const std::string text = levelsToJson(tree.levels);
    if (tree.warning)
        err << "vimble: warning: " << *tree.warning << '\n';
    out << text;
    return kExitOk;
}

}  // namespace vimble::cli
