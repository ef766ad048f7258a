#include "export/leaf_spool.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "export/cob_rows.h"
#include "tree/error.h"

namespace vimble {

LeafSpool::LeafSpool() : file_("vimble-leaves-") {}

void LeafSpool::fail(const char* what) {
    const int err = errno;
    throw Error(std::string(what) + " temporary file '" + file_.path() +
                "': " + systemErrorText(err));
}

void LeafSpool::vertex(const TPoint3D& p) {
    char row[kVertexRowMaxChars + 2];
    char* end = formatVertexRow(p, row);
    *end++ = '\r';
    *end++ = '\n';
    const auto size = static_cast<std::size_t>(end - row);
    if (std::fwrite(row, 1, size, file_.stream()) != size)
        fail("Cannot write");
    ++rows_;
}

void LeafSpool::copyRows(SafeFileWriter& out, int64_t count) {
    assert(count >= 0 && count <= rows_);
    std::FILE* f = file_.stream();
    if (std::fflush(f) != 0)
        fail("Cannot write");
    if (std::fseek(f, 0, SEEK_SET) != 0)
        fail("Cannot read");
    char line[kVertexRowMaxChars + 3];
    for (int64_t i = 0; i < count; ++i) {
        if (!std::fgets(line, sizeof line, f)) {
            if (std::ferror(f))
                fail("Cannot read");
            throw Error("Cannot read temporary file '" + file_.path() + "': it ended early");
        }
        std::size_t n = std::strlen(line);
        if (n < 2 || line[n - 2] != '\r' || line[n - 1] != '\n')
            throw Error("Cannot read temporary file '" + file_.path() + "': a row is damaged");
        line[n - 2] = '\n';
        out.write(line, n - 1);
    }
}

}  // namespace vimble
