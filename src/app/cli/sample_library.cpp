/*
 * Finds the folder of sample trees, lists it and loads a sample by name. forProgram settles on the
 * first candidate folder that exists; the object keeps nothing but that path, so names, list and
 * load read the disk anew at each call. list joins the file names with the rows of the README's
 * table, and load checks a name against names before pathOf makes a path of it.
 */
#include "app/cli/sample_library.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "tree/bounded_read.h"
#include "tree/error.h"

namespace vimble::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSampleExtension = ".json";

// The README is a page of text; anything much larger is not ours.
constexpr uint64_t kMaxReadmeBytes = 256 * 1024;

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    // Cannot be npos: the search above has found a character to keep.
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The rows "| `oak` | what it shows | ..." of the README's table, by name.
std::map<std::string, std::string> readmeDescriptions(const fs::path& folder) {
    std::map<std::string, std::string> descriptions;
    const fs::path readme = folder / "README.md";
    std::error_code ec;
    // Without a README the map stays empty, and list gives each sample an empty description.
    if (!fs::is_regular_file(readme, ec))
        return descriptions;
    std::istringstream in(readFileHead(readme.string(), kMaxReadmeBytes).bytes);
    for (std::string line; std::getline(in, line);) {
        constexpr std::string_view kRowStart = "| `";
        // Searching back from position 0 can match only there, which makes this a prefix test.
        if (line.rfind(kRowStart, 0) != 0)
            continue;
        // In "| `oak` | A tree |" the name ends at 6 and the cell lies between the bars at 8 and
        // 17: "oak" and, once trimmed, "A tree".
        const auto name_end = line.find('`', kRowStart.size());
        if (name_end == std::string::npos)
            continue;
        const auto cell_start = line.find('|', name_end);
        if (cell_start == std::string::npos)
            continue;
        const auto cell_end = line.find('|', cell_start + 1);
        if (cell_end == std::string::npos)
            continue;
        // emplace keeps the first row when a name appears twice.
        descriptions.emplace(
            line.substr(kRowStart.size(), name_end - kRowStart.size()),
            trimmed(std::string_view(line).substr(cell_start + 1, cell_end - cell_start - 1)));
    }
    return descriptions;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty())
            text += ", ";
        text += name;
    }
    return text;
}

}  // namespace

SampleLibrary::SampleLibrary(fs::path folder) : folder_(std::move(folder)) {}

SampleLibrary SampleLibrary::forProgram(const fs::path& program) {
    const std::vector<fs::path> candidates = sampleFolderCandidates(program);
    std::string looked_at;
    for (const fs::path& folder : candidates) {
        std::error_code ec;
        // With ec a folder that cannot be examined counts as absent, and the next candidate is
        // tried.
        if (fs::is_directory(folder, ec))
            return SampleLibrary(folder);
        looked_at += (looked_at.empty() ? "'" : " or '") + folder.string() + "'";
    }
    throw Error("no sample trees found (looked in " + looked_at + ")");
}

std::vector<std::string> SampleLibrary::names() const {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder_, ec);
    // A folder that is missing or cannot be listed holds no samples.
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code type_ec;
        // type_ec is kept apart from ec, so a file whose type cannot be read is skipped without
        // ending the listing.
        if (path.extension() != kSampleExtension || !fs::is_regular_file(path, type_ec))
            continue;
        names.push_back(path.stem().string());
    }
    // A directory is iterated in no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<SampleInfo> SampleLibrary::list() const {
    const std::map<std::string, std::string> descriptions = readmeDescriptions(folder_);
    std::vector<SampleInfo> samples;
    for (std::string& name : names()) {
        // Looked up before the move below, which may leave name empty.
        const auto it = descriptions.find(name);
        samples.push_back({std::move(name), it == descriptions.end() ? "" : it->second});
    }
    return samples;
}

fs::path SampleLibrary::pathOf(const std::string& name) const {
    // The extension is appended, not replaced, so a sample named "oak.v2" maps to "oak.v2.json",
    // the file whose stem gave that name.
    return folder_ / (name + std::string(kSampleExtension));
}

LoadedTree SampleLibrary::load(const std::string& name) const {
    // Only the names listed: a name is never taken as a path ("../x").
    const std::vector<std::string> known = names();
    if (std::find(known.begin(), known.end(), name) == known.end()) {
        if (known.empty())
            throw Error("unknown sample \"" + name + "\" (there are no samples in '" +
                        folder_.string() + "')");
        throw Error("unknown sample \"" + name + "\" (the samples are: " + joined(known) + ")");
    }
    return loadTree(pathOf(name).string(), TreeFileKind::Json);
}

std::vector<fs::path> sampleFolderCandidates(const fs::path& program) {
    const fs::path dir = program.parent_path();
    // For /usr/bin/vimble these are /usr/share/vimble/samples, then /usr/bin/samples.
    return {dir.parent_path() / "share" / "vimble" / "samples", dir / "samples"};
}

fs::path runningProgram() {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw Error("cannot find the running program (/proc/self/exe): " + ec.message());
    return program;
}

}  // namespace vimble::cli
