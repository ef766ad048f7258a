// `vimble samples`: the sample trees that come with the program, one a line:
// the name that `vimble new --sample NAME OUT` takes, and what it shows.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/commands.h"
#include "app/cli/sample_library.h"
#include "tree/error.h"

namespace vimble::cli {

const CommandSyntax kSamplesCommand{
    "samples",
    "Usage: vimble samples\n"
    "\n"
    "Lists the sample trees that come with the program, each with what it shows.\n"
    "\"vimble new --sample NAME OUT\" writes one as a description to start from,\n"
    "with the seed it was made with when OUT is a .json file.\n",
    {}};

int cmdSamples(const CommandLine& line, std::ostream& out, std::ostream& err) {
    if (!hasNames(kSamplesCommand, line, 0, err))
        return kExitUsage;
    const SampleLibrary library = SampleLibrary::forProgram(runningProgram());
    const std::vector<SampleInfo> samples = library.list();
    if (samples.empty())
        throw Error("no sample trees in '" + library.folder().string() + "'");
    std::size_t width = 0;
    for (const SampleInfo& sample : samples)
        width = std::max(width, sample.name.size());
    for (const SampleInfo& sample : samples) {
        out << sample.name;
        if (!sample.description.empty())
            out << std::string(width + 2 - sample.name.size(), ' ') << sample.description;
        out << '\n';
    }
    return kExitOk;
}

int newFromSample(const std::string& name, const std::string& path, TreeFileKind kind,
                  std::ostream& err) {
    const LoadedTree tree = SampleLibrary::forProgram(runningProgram()).load(name);
    if (tree.warning)
        err << "vimble: warning: " << *tree.warning << '\n';
    saveTree(path, kind, tree.levels, tree.seed);
    // A property file has no room for the seed; without it the tree grown
    // from the file is another one of the same kind, not the sample's own.
    if (kind == TreeFileKind::Property && tree.seed)
        err << "vimble: note: '" << path << "' holds no seed; plant it with --seed " << *tree.seed
            << " to grow the sample's own tree\n";
    return kExitOk;
}

}  // namespace vimble::cli
