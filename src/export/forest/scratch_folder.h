#pragma once
// A folder of the system's temporary folder (TMPDIR, else /tmp) for the
// models the forest is made from while it is made. The folder and every file
// named through it are removed when it dies, whether the forest was written
// or not, and by the signal handler when the user stops the program
// (temporary_registry.h).

#include <string>
#include <vector>

#include "tree/temporary_registry.h"

namespace vimble::forest {

class ScratchFolder {
  public:
    // Makes the folder; throws Error when it cannot.
    explicit ScratchFolder(const char* prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of `name` in the folder, listed for removal from now on.
    std::string file(const std::string& name);

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    RegisteredTemporary folder_;
    std::vector<std::string> files_;
    std::vector<RegisteredTemporary> registered_;
};

}  // namespace vimble::forest
