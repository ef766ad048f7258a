#include "tree/disk_pacing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vimble {

namespace {

// Disk blocks are reserved an eighth of the file ahead of the bytes, at
// least kReserveMin and at most kReserveMax, in whole kReserveMin. What is
// reserved past the last byte is freed again at the end, which costs on a
// disk that is told of every freed block, so the reach grows with the file.
constexpr uint64_t kReserveMin = uint64_t{1} << 20;
constexpr uint64_t kReserveMax = uint64_t{8} << 20;
// Writeback starts for every this many bytes written.
constexpr uint64_t kWritebackStep = uint64_t{8} << 20;
// Pages are let go this far behind the start of their writeback: most
// are on the disk by then, and those that are not stay in memory.
constexpr uint64_t kLetGoLag = uint64_t{32} << 20;

constexpr uint64_t kPage = 4096;

uint64_t roundUp(uint64_t x, uint64_t step) {
    return (x + step - 1) / step * step;
}

// The failures of writeback that mean the bytes are not on the disk; any
// other says the system does not start writeback this way.
bool lostBytes(int err) {
    return err == EIO || err == ENOSPC || err == EDQUOT;
}

// Lets go of the cached pages of the file at `path`, if it is a plain file:
// they would otherwise be freed one by one when the rename removes it.
void letGoOfFile(const std::string& path) {
    // Non-blocking: a pipe put there meanwhile is not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

}  // namespace

void DiskPacing::beforeWrite(int fd, uint64_t offset, uint64_t size) {
    const uint64_t end = offset + size;
    if (!reserving_ || end <= kStartAt || end <= reserved_)
        return;
    const uint64_t from = std::max(reserved_, offset);
    const uint64_t ahead = std::clamp(end / 8, kReserveMin, kReserveMax);
    const uint64_t to = roundUp(end + ahead, kReserveMin);
    int r = 0;
    do
        r = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                        static_cast<off_t>(to - from));
    while (r != 0 && errno == EINTR);
    // Even a reservation that failed may have taken some blocks.
    reserved_past_end_ = true;
    if (r != 0) {
        // No room for the step ahead, or no such thing here: the bytes go
        // as they would unpaced, and a disk that is full says so on the
        // writes themselves.
        reserving_ = false;
        return;
    }
    reserved_ = to;
}

int DiskPacing::afterWrite(int fd, uint64_t end) {
    if (end < kStartAt)
        return 0;
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        if (error_ != 0)
            return error_;
        if (stopping_)
            return 0;
        const bool step_done = end / kWritebackStep != end_ / kWritebackStep;
        end_ = end;
        if (thread_.joinable()) {
            wake = step_done;
        } else {
            try {
                thread_ = std::thread([this, fd] { run(fd); });
            } catch (const std::system_error&) {
                // No thread to be had: the file is written unpaced.
                stopping_ = true;
            }
        }
    }
    if (wake)
        wake_.notify_one();
    return 0;
}

void DiskPacing::run(int fd) {
    letGoOfFile(replaced_);
    uint64_t written_back = 0;
    uint64_t let_go = 0;
    bool letting_go = true;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] {
            return stopping_ || end_ / kPage * kPage >= written_back + kWritebackStep;
        });
        if (stopping_)
            return;
        // Whole pages only: a page half written now is written again soon.
        const uint64_t upto = end_ / kPage * kPage;
        lock.unlock();
        int err = 0;
        if (::sync_file_range(fd, static_cast<off_t>(written_back),
                              static_cast<off_t>(upto - written_back), SYNC_FILE_RANGE_WRITE) != 0)
            err = errno;
        else
            written_back = upto;
        if (err == 0 && letting_go && written_back >= let_go + kLetGoLag + kWritebackStep) {
            // Pages still on their way to the disk are passed by, not
            // waited for; what is let go is read back from the disk if
            // it is wanted again.
            const uint64_t until = written_back - kLetGoLag;
            if (::posix_fadvise(fd, static_cast<off_t>(let_go), static_cast<off_t>(until - let_go),
                                POSIX_FADV_DONTNEED) == 0)
                let_go = until;
            else
                letting_go = false;
        }
        lock.lock();
        written_back_ = written_back;
        if (err != 0) {
            if (lostBytes(err))
                error_ = err;
            return;
        }
    }
}

void DiskPacing::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

int DiskPacing::finish(int fd, uint64_t end) {
    stop();
    if (error_ != 0)
        return error_;
    if (reserved_past_end_) {
        // Truncating to the size the file has frees what was reserved past
        // its end.
        int r = 0;
        do
            r = ::ftruncate(fd, static_cast<off_t>(end));
        while (r != 0 && errno == EINTR);
        if (r != 0)
            return errno;
    }
    if (end >= kStartAt) {
        if (::sync_file_range(fd, static_cast<off_t>(written_back_), 0, SYNC_FILE_RANGE_WRITE) !=
                0 &&
            lostBytes(errno))
            return errno;
    }
    return 0;
}

}  // namespace vimble
