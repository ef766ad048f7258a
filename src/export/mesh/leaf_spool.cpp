/*
 * Buffers leaf rows in a temporary file through stdio and later replays them into a pipeline, the
 * running byte count telling the replay how much to expect.
 */
#include "export/mesh/leaf_spool.h"

#include <cerrno>
#include <cstdio>

#include "tree/error.h"

namespace vimble {

namespace {

// Bytes read back per block handed to the model file.
constexpr std::size_t kCopyBlock = std::size_t{1} << 18;

}  // namespace

LeafSpool::LeafSpool() : file_("vimble-leaves-") {}

void LeafSpool::fail(const char* what) {
    // Saved first, since building the message may change errno.
    const int err = errno;
    throw Error(std::string(what) + " temporary file '" + file_.path() +
                "': " + systemErrorText(err));
}

void LeafSpool::write(const char* data, std::size_t size) {
    if (std::fwrite(data, 1, size, file_.stream()) != size)
        fail("Cannot write");
    bytes_ += static_cast<int64_t>(size);
}

void LeafSpool::copyTo(BlockPipeline& pipeline) {
    std::FILE* f = file_.stream();
    // Rows still buffered may fail to reach the file only now, hence a write error.
    if (std::fflush(f) != 0)
        fail("Cannot write");
    if (std::fseek(f, 0, SEEK_SET) != 0)
        fail("Cannot read");
    ByteBlock block;
    // With 600000 bytes written, the blocks are 262144, 262144 and 75712 bytes.
    for (int64_t left = bytes_; left > 0;) {
        const std::size_t want =
            left < static_cast<int64_t>(kCopyBlock) ? static_cast<std::size_t>(left) : kCopyBlock;
        const std::size_t got = std::fread(block.room(want), 1, want, f);
        if (got != want) {
            // A short read without a stream error is end of file, which leaves no errno to report.
            if (std::ferror(f))
                fail("Cannot read");
            throw Error("Cannot read temporary file '" + file_.path() + "': it ended early");
        }
        block.grow(got);
        left -= static_cast<int64_t>(got);
        pipeline.submitBytes(block);
    }
}

}  // namespace vimble
