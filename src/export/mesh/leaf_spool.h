#pragma once
// Where the leaf vertices wait: they are computed during the wood vertex
// pass but belong after the whole wood object. A scratch file with a fresh
// name in the system's temporary folder holds them, so memory does not grow
// with the number of leaves and no file of the user's can be replaced; it is
// removed when the spool dies, whether the export succeeded or not.
//
// The rows arrive as the model file's own bytes, made on the formatting
// threads beside the wood's, and go into the file as they are.

#include <cstddef>
#include <cstdint>
#include <string>

#include "export/mesh/block_pipeline.h"
#include "tree/safe_file.h"

namespace vimble {

class LeafSpool {
  public:
    // Throws Error when no scratch file can be made.
    LeafSpool();

    // Appends rows. A failed write throws Error.
    void write(const char* data, std::size_t size);

    int64_t bytes() const { return bytes_; }
    const std::string& path() const { return file_.path(); }

    // Hands everything written, from the start, to the pipeline's file in
    // large blocks. Throws Error when the scratch file cannot be read back.
    void copyTo(BlockPipeline& pipeline);

  private:
    [[noreturn]] void fail(const char* what);

    TempFile file_;
    int64_t bytes_ = 0;
};

}  // namespace vimble
