#pragma once
// Where the leaf vertex rows wait: they are computed during the wood vertex
// pass but belong after the whole wood object. A scratch file with a fresh
// name in the system's temporary folder holds them, so memory does not grow
// with the number of leaves and no file of the user's can be replaced; it is
// removed when the spool dies, whether the export succeeded or not.

#include <cstdint>
#include <string>

#include "export/mesh_sink.h"
#include "tree/safe_file.h"

namespace vimble {

class LeafSpool final : public VertexSink {
  public:
    LeafSpool();

    // Appends one row in the vertex form, ended by a carriage return and a
    // line feed. A failed write throws Error.
    void vertex(const TPoint3D& p) override;

    int64_t rows() const { return rows_; }
    const std::string& path() const { return file_.path(); }

    // Reads the first `count` rows back from the start and writes each into
    // `out` with a single line feed as its ending.
    void copyRows(SafeFileWriter& out, int64_t count);

  private:
    [[noreturn]] void fail(const char* what);

    TempFile file_;
    int64_t rows_ = 0;
};

}  // namespace vimble
