#pragma once
// Where the leaf vertices wait: they are computed during the wood vertex
// pass but belong after the whole wood object. A scratch file with a fresh
// name in the system's temporary folder holds them, so memory does not grow
// with the number of leaves and no file of the user's can be replaced; it is
// removed when the spool dies, whether the export succeeded or not.

#include <cstdint>
#include <string>
#include <vector>

#include "export/mesh_sink.h"
#include "tree/safe_file.h"

namespace vimble {

class LeafSpool final : public VertexSink {
  public:
    LeafSpool();

    // Appends one vertex. The rows are kept as the doubles themselves and
    // spelled out only when they are copied, on the formatting threads. A
    // failed write throws Error.
    void vertex(const TPoint3D& p) override;

    int64_t rows() const { return rows_ + static_cast<int64_t>(pending_.size()); }
    const std::string& path() const { return file_.path(); }

    // Reads the first `count` rows back from the start and hands each to
    // `out`.
    void copyRows(VertexSink& out, int64_t count);

  private:
    [[noreturn]] void fail(const char* what);
    void writePending();

    TempFile file_;
    std::vector<TPoint3D> pending_;
    int64_t rows_ = 0;  // in the file
};

}  // namespace vimble
