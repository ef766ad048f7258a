#pragma once
// Where a compressed glb's plain form waits while it is compressed: one
// scratch file in a hidden folder beside the target, as the window's plant
// stages its files (".NAME.planting-XXXXXX", locked while in use, so that
// the next write of the same file sweeps what a killed run left), or in the
// system's temporary folder when the target is a pipe or a device, beside
// which nothing can be made. Both are listed for the signal clean-up and
// removed when the object dies.

#include <string>
#include <string_view>
#include <vector>

#include "tree/temporary_registry.h"

namespace vimble {

class CompressScratch {
  public:
    // Makes the folder for `target`; `in_place` says the target is a pipe or
    // a device (SafeFileWriter::inPlace). Throws Error naming the target.
    CompressScratch(const std::string& target, bool in_place);
    ~CompressScratch();
    CompressScratch(const CompressScratch&) = delete;
    CompressScratch& operator=(const CompressScratch&) = delete;

    // The scratch file's name; it does not exist until written.
    const std::string& file() const { return file_; }
    // The scratch file's bytes, once written, mapped into memory for as
    // long as the object lives; the file's name goes at once. Throws Error.
    std::string_view map();

  private:
    std::string folder_;
    std::string file_;
    int lock_fd_ = -1;
    void* mapped_ = nullptr;
    std::size_t mapped_size_ = 0;
    // The folder first, then its file: the clean-up takes the files first.
    std::vector<RegisteredTemporary> registered_;
};

}  // namespace vimble
