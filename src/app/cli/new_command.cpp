// `vimble new OUT.dat`: the description that Add makes in an empty list, as
// a starting point for editing. A ".json" name gets the JSON form.

#include <ostream>

#include "app/cli/commands.h"
#include "app/cli/level_json.h"
#include "tree/error.h"
#include "tree/level_list.h"
#include "tree/profile.h"

namespace vimble::cli {

int cmdNew(const Args& args, std::ostream& /*out*/, std::ostream& err) {
    if (args.size() != 1) {
        err << "vimble: usage: vimble new OUT.dat\n";
        return kExitUsage;
    }
    const std::string& path = args[0];
    const GeneratorSettings settings;
    LevelList levels;
    levels.AddLevel(settings.Deviation);
    const TreeFileKind kind =
        treeFileKind(path) == TreeFileKind::Json ? TreeFileKind::Json : TreeFileKind::Property;
    saveTree(path, kind, levels);
    return kExitOk;
}

}  // namespace vimble::cli
