#pragma once
// The sample trees that come with the program: one folder of descriptions in
// the JSON form, each carrying the seed it was judged with, and a README.md
// whose table gives every sample a line of description.
//
// The folder is found relative to the running program, so that neither a
// build folder nor an installed copy depends on where the sources were:
// an installed program (<prefix>/bin/vimble) uses <prefix>/share/vimble/samples,
// one in its build folder the copy that the build puts beside it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/level_json.h"

namespace vimble::cli {

struct SampleInfo {
    std::string name;         // "oak", the file name without ".json"
    std::string description;  // from the README's table; empty when it has no row
};

class SampleLibrary {
  public:
    // The samples in `folder`, which need not exist (it then holds none).
    explicit SampleLibrary(std::filesystem::path folder);

    // The program's own samples, for the program at `program` (see
    // runningProgram). Throws Error naming the places looked at when
    // neither exists.
    static SampleLibrary forProgram(const std::filesystem::path& program);

    const std::filesystem::path& folder() const { return folder_; }

    // Every "*.json" file of the folder, sorted by name.
    std::vector<SampleInfo> list() const;
    std::vector<std::string> names() const;

    // Reads a sample as Get reads a description: its levels, the leaf
    // shapes with level 1's user leaf, a warning for an unusable user leaf,
    // and its seed. A name that is not a sample throws Error listing the
    // samples there are.
    LoadedTree load(const std::string& name) const;

    // The file of a sample; the name must be one of names().
    std::filesystem::path pathOf(const std::string& name) const;

  private:
    std::filesystem::path folder_;
};

// The places a program at `program` looks for its samples, in order: the
// installed layout first, then the build folder's copy.
std::vector<std::filesystem::path> sampleFolderCandidates(const std::filesystem::path& program);

// The file of the running program, links resolved (/proc/self/exe).
std::filesystem::path runningProgram();

}  // namespace vimble::cli
