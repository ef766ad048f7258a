#pragma once
// How a large file written from start to end goes to the disk. Left alone,
// the system keeps every byte as a dirty page and does the work at the end:
// it looks for disk blocks page by page as the bytes come, writes the whole
// file back when it is renamed over an old one (ext4 and others do so then,
// so that a crash cannot leave an empty file in place of the old one), and
// frees the old file's pages there too; the new file's pages stay in memory
// long after.
//
// Paced, the file gets its disk blocks a few megabytes ahead of the bytes,
// so that a write only copies; a thread of its own starts the writeback a
// few megabytes behind them (without waiting for the disk) and lets go of
// the pages the disk has taken, and of the pages of the file that is being
// replaced, while the writer goes on. What is left for the rename is the
// last few megabytes.
//
// Nothing here changes what the file holds, and nothing waits for the disk.
// finish() gives back the blocks reserved past the last byte. A system that
// cannot reserve, start writeback or let pages go gets the file written as
// if unpaced. Small files (settings, descriptions) are never paced.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace vimble {

class DiskPacing {
  public:
    // Bytes written before pacing starts: below this the system's own way
    // costs as little or less.
    static constexpr uint64_t kStartAt = uint64_t{32} << 20;

    // For a new file that will replace `replaced` (which need not exist).
    explicit DiskPacing(std::string replaced) : replaced_(std::move(replaced)) {}
    // Stops the thread; the file's descriptor must still be open.
    ~DiskPacing() { stop(); }
    DiskPacing(const DiskPacing&) = delete;
    DiskPacing& operator=(const DiskPacing&) = delete;

    // Before `size` bytes are written at `offset`, the file's end: reserves
    // disk blocks ahead of them once the file is large.
    void beforeWrite(int fd, uint64_t offset, uint64_t size);
    // After the file `fd` has grown to `end` bytes. Returns the system's
    // error number when the writeback found that written bytes cannot go
    // to the disk (the file is then not complete), else 0.
    int afterWrite(int fd, uint64_t end);
    // Once the last byte is written at `end`, before the file is closed:
    // stops the thread, gives back the blocks reserved past the end and
    // starts the writeback of the rest. Returns the error number of a
    // failure that leaves the file unfit to keep, else 0.
    int finish(int fd, uint64_t end);
    // Stops the thread, for a file that is given up.
    void stop();

  private:
    void run(int fd);

    const std::string replaced_;
    bool reserving_ = true;
    bool reserved_past_end_ = false;
    uint64_t reserved_ = 0;  // disk blocks reserved up to here

    // Shared with the thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t end_ = 0;           // the bytes written so far
    uint64_t written_back_ = 0;  // writeback started up to here
    bool stopping_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace vimble
