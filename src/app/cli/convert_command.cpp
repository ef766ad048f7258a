// `vimble convert IN OUT`: between the property file and the JSON form, the
// kinds taken from the names' extensions. Same kind on both sides gives a
// normalised copy (link bytes cleared, booleans 0 or 1, JSON re-indented).

#include <ostream>

#include "app/cli/commands.h"
#include "app/cli/level_json.h"
#include "tree/error.h"

namespace vimble::cli {

namespace {

TreeFileKind requireKind(const std::string& path) {
    const TreeFileKind kind = treeFileKind(path);
    if (kind == TreeFileKind::Unknown)
        throw Error("'" + path + "': unknown file type (the name must end in .dat or .json)");
    return kind;
}

}  // namespace

int cmdConvert(const Args& args, std::ostream& /*out*/, std::ostream& err) {
    if (args.size() != 2) {
        err << "vimble: usage: vimble convert IN OUT\n";
        return kExitUsage;
    }
    const std::string& in_path = args[0];
    const std::string& out_path = args[1];
    const TreeFileKind in_kind = requireKind(in_path);
    const TreeFileKind out_kind = requireKind(out_path);
    const LoadedTree tree = loadTree(in_path, in_kind);
    saveTree(out_path, out_kind, tree.levels);
    if (tree.warning)
        err << "vimble: warning: " << *tree.warning << '\n';
    return kExitOk;
}

}  // namespace vimble::cli
