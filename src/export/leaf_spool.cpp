/*
 * Gathers vertices in blocks, spills them to a temporary file as raw TPoint3D bytes and replays
 * them from there, in the order they came, into another sink.
 */
#include "export/leaf_spool.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>

#include "tree/error.h"

namespace vimble {

LeafSpool::LeafSpool() : file_("vimble-leaves-") {}

void LeafSpool::fail(const char* what) {
    // Taken first, since building the message may itself change errno.
    const int err = errno;
    throw Error(std::string(what) + " temporary file '" + file_.path() +
                "': " + systemErrorText(err));
}

namespace {

// Vertices gathered before one write to the scratch file.
constexpr std::size_t kPendingRows = 8192;

}  // namespace

void LeafSpool::vertex(const TPoint3D& p) {
    pending_.push_back(p);
    if (pending_.size() == kPendingRows)
        writePending();
}

void LeafSpool::writePending() {
    if (pending_.empty())
        return;
    if (std::fwrite(pending_.data(), sizeof(TPoint3D), pending_.size(), file_.stream()) !=
        pending_.size())
        fail("Cannot write");
    // Counted only after a complete write; as the buffer is emptied next, rows() gives the same
    // total before and after.
    rows_ += static_cast<int64_t>(pending_.size());
    pending_.clear();
}

// Append every vertex before the first copy: reading leaves the stream where it stopped, not at
// the end of the rows.
void LeafSpool::copyRows(VertexSink& out, int64_t count) {
    assert(count >= 0 && count <= rows());
    writePending();
    std::FILE* f = file_.stream();
    if (std::fflush(f) != 0)
        fail("Cannot write");
    if (std::fseek(f, 0, SEEK_SET) != 0)
        fail("Cannot read");
    std::vector<TPoint3D> block(kPendingRows);
    for (int64_t left = count; left > 0;) {
        // A count of 20000 is read as 8192, 8192 and 3616 rows.
        const auto want = static_cast<std::size_t>(std::min<int64_t>(left, kPendingRows));
        const std::size_t got = std::fread(block.data(), sizeof(TPoint3D), want, f);
        if (got != want) {
            if (std::ferror(f))
                fail("Cannot read");
            throw Error("Cannot read temporary file '" + file_.path() + "': it ended early");
        }
        for (std::size_t i = 0; i < got; ++i)
            out.vertex(block[i]);
        left -= static_cast<int64_t>(got);
    }
}

}  // namespace vimble
