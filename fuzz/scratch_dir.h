#pragma once
// A private folder in the system's temporary folder for the files one fuzz
// process writes and reads back. It is made once per process and removed
// with its contents when the process ends normally.

#include <string>
#include <vector>

namespace vimble::fuzz {

class ScratchDir {
  public:
    explicit ScratchDir(const char* prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, sorted, so that a check can see leftovers.
    std::vector<std::string> names() const;
    // Writes `bytes` to `name`, replacing it; aborts when that fails, since
    // no check means anything without the input on disk.
    void put(const std::string& name, const std::string& bytes) const;
    void remove(const std::string& name) const;

  private:
    std::string path_;
};

}  // namespace vimble::fuzz
