/*
 * Makes a uniquely named temporary folder, hands out paths in it, and on destruction removes the
 * files at those paths, then the folder.
 */
#include "export/forest/scratch_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble::forest {

ScratchFolder::ScratchFolder(const char* prefix) {
    const std::string parent = systemTemporaryFolder();
    int err = 0;
    folder_ = RegisteredTemporary(TemporaryKind::kFolder, [&]() -> std::string {
        std::string pattern = parent + "/" + prefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            // Kept at once, before a later call can change errno; path_ stays empty, which makes
            // the constructor throw.
            err = errno;
            return "";
        }
        path_ = pattern;
        return pattern;
    });
    if (path_.empty())
        throw Error("Cannot create a temporary folder in '" + parent +
                    "': " + systemErrorText(err));
}

ScratchFolder::~ScratchFolder() {
    // rmdir takes only an empty folder, so the files go first.
    for (const std::string& f : files_)
        ::unlink(f.c_str());
    if (!path_.empty())
        ::rmdir(path_.c_str());
}

std::string ScratchFolder::file(const std::string& name) {
    std::string f = path_ + "/" + name;
    registered_.emplace_back(f, TemporaryKind::kFile);
    files_.push_back(f);
    return f;
}

}  // namespace vimble::forest
