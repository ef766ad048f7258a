// Large files, which go to the disk paced (disk_pacing.h): every byte where
// it belongs whatever the sizes of the writes, no disk blocks kept past the
// end, and a failure or a writer given up leaving the folder as it was.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tree/disk_pacing.h"
#include "tree/error.h"
#include "tree/safe_file.h"

#include "scratch_folder.h"

namespace vimble {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Bytes that differ from their neighbours and from the same place of a
// block shifted by any whole number of pages or steps, so that a part
// written twice, lost or moved shows.
std::string pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ULL ^ seed;
    for (std::size_t i = 0; i < size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(bytes.data() + i, &x, std::min<std::size_t>(8, size - i));
    }
    return bytes;
}

// Disk space the file takes, in bytes.
uint64_t allocatedBytes(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return static_cast<uint64_t>(st.st_blocks) * 512;
}

class LargeFile : public testing::ScratchFolder {
  protected:
    // Writes `bytes` through a writer in pieces of the sizes given, in turn.
    static void writeInPieces(SafeFileWriter& writer, const std::string& bytes,
                              const std::vector<std::size_t>& pieces) {
        std::size_t at = 0;
        for (std::size_t i = 0; at < bytes.size(); ++i) {
            const std::size_t n = std::min(pieces[i % pieces.size()], bytes.size() - at);
            if (n == 1)
                writer.put(bytes[at]);
            else
                writer.write(bytes.data() + at, n);
            at += n;
        }
    }
};

TEST_F(LargeFile, EveryByteLandsAndNoSpaceIsKeptPastTheEnd) {
    const struct {
        const char* label;
        uint64_t size;
        std::vector<std::size_t> pieces;
        FileSync sync;
    } cases[] = {
        {"just below the pacing", DiskPacing::kStartAt - 1, {300000}, FileSync::kNone},
        {"just past it", DiskPacing::kStartAt + 1, {1 << 16}, FileSync::kNone},
        {"several steps in pieces of every size",
         DiskPacing::kStartAt + 2 * 8 * kMiB + 12345,
         {1, 7, 1 << 16, (1 << 16) + 1, 3 * kMiB + 3, 100000},
         FileSync::kNone},
        {"synced to the disk",
         DiskPacing::kStartAt + 8 * kMiB + 4095,
         {5 * kMiB + 1},
         FileSync::kToDisk},
    };
    // A large old file first, so that each case also replaces one.
    writePlain("tree.dat", pattern(DiskPacing::kStartAt + 20 * kMiB, 99));
    unsigned seed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string bytes = pattern(c.size, ++seed);
        {
            SafeFileWriter writer(path("tree.dat"), c.sync);
            writeInPieces(writer, bytes, c.pieces);
            writer.commit();
        }
        EXPECT_TRUE(readWholeFile(path("tree.dat")) == bytes);
        // What was reserved ahead of the bytes is given back: at most the
        // blocks of the bytes themselves and some of the file system's own.
        EXPECT_LE(allocatedBytes(path("tree.dat")), (c.size + 4095) / 4096 * 4096 + kMiB);
        EXPECT_EQ(names(), std::vector<std::string>{"tree.dat"});
    }
}

TEST_F(LargeFile, AWriterGivenUpLeavesTheOldFile) {
    writePlain("tree.dat", "old");
    {
        SafeFileWriter writer(path("tree.dat"));
        writeInPieces(writer, pattern(DiskPacing::kStartAt + 20 * kMiB, 1), {1 << 18});
        // Destroyed without commit, as when planting fails or is cancelled.
    }
    EXPECT_EQ(readWholeFile(path("tree.dat")), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"tree.dat"});
}

TEST_F(LargeFile, AWriteThatFailsPastThePacingIsReported) {
    // A file size limit makes a write fail, for every user, while disk
    // blocks are reserved past it and its writeback runs.
    writePlain("tree.dat", "old");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = DiskPacing::kStartAt + 12 * kMiB;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_action {};
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        SafeFileWriter writer(path("tree.dat"));
        writeInPieces(writer, pattern(DiskPacing::kStartAt + 20 * kMiB, 2), {1 << 18});
        writer.commit();
    } catch (const Error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old_action, nullptr);

    EXPECT_EQ(message, "Cannot write '" + path("tree.dat") + "': File too large");
    EXPECT_EQ(readWholeFile(path("tree.dat")), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"tree.dat"});
}

}  // namespace
}  // namespace vimble
