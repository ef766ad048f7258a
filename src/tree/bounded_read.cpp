/*
 * Reads a file through a descriptor while counting the bytes against a limit. Both helper
 * functions loop on read() until it gives 0, then ask overLimit() whether that was the end of the
 * file or the limit; one throws for a longer file, the other returns the part read and marks it
 * incomplete.
 */
#include "tree/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>

#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

constexpr std::size_t kChunkSize = 1 << 16;

}  // namespace

BoundedFileReader::BoundedFileReader(std::string path, uint64_t limit)
    : path_(std::move(path)), limit_(limit) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw Error("Cannot open '" + path_ + "': " + systemErrorText(errno));
    struct stat st {};
    // Only a regular file's size can be trusted; a device such as /dev/zero
    // reports 0 and never ends.
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        size_hint_ = static_cast<uint64_t>(st.st_size);
        known_too_large_ = size_hint_ > limit_;
    }
}

BoundedFileReader::~BoundedFileReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

// A read interrupted by a signal is tried again. A short count is passed on as it is, so callers
// loop until they get 0.
std::size_t BoundedFileReader::readSome(char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw Error("Cannot read '" + path_ + "': " + systemErrorText(errno));
    }
}

std::size_t BoundedFileReader::read(char* data, std::size_t size) {
    // Cannot wrap: each request is cut to what is left, so taken_ stays at or below limit_.
    const uint64_t left = limit_ - taken_;
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(size, left));
    if (want == 0)
        return 0;
    const std::size_t n = readSome(data, want);
    taken_ += n;
    return n;
}

bool BoundedFileReader::overLimit() {
    if (taken_ < limit_)
        return false;  // the file ended before the limit
    // The probe takes a byte that is neither kept nor counted, so ask only once, after the last
    // read(). With a limit of 10, a 10-byte file gives 0 here and fits; an 11-byte file gives 1.
    char probe = 0;
    return readSome(&probe, 1) > 0;
}

std::string readFileAtMost(const std::string& path, uint64_t limit,
                           const std::string& too_large_text) {
    BoundedFileReader reader(path, limit);
    if (reader.knownTooLarge())
        throw Error(too_large_text);
    std::string data;
    data.reserve(static_cast<std::size_t>(reader.sizeHint()));
    char chunk[kChunkSize];
    while (const std::size_t n = reader.read(chunk, sizeof chunk))
        data.append(chunk, n);
    // Still needed after the check up front, for devices, pipes and files that grew since they
    // were opened.
    if (reader.overLimit())
        throw Error(too_large_text);
    return data;
}

FileHead readFileHead(const std::string& path, uint64_t limit) {
    BoundedFileReader reader(path, limit);
    FileHead head;
    // Here the file may be larger than the limit, so the hint is capped before memory is reserved.
    head.bytes.reserve(static_cast<std::size_t>(std::min(reader.sizeHint(), limit)));
    char chunk[kChunkSize];
    while (const std::size_t n = reader.read(chunk, sizeof chunk))
        head.bytes.append(chunk, n);
    head.complete = !reader.overLimit();
    return head;
}

}  // namespace vimble
