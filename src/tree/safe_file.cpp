#include "tree/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tree/error.h"
#include "tree/stale_temporaries.h"

namespace vimble {

std::string systemErrorText(int error_number) {
    return std::strerror(error_number);
}

namespace {

constexpr std::size_t kBufferLimit = 1 << 16;

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode a new file gets from the user's umask, or the mode of the file
// being replaced, so that replacing a file does not change who may read it.
mode_t modeForTarget(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// What a file that is neither written in place nor replaced is called in
// the refusal; none for a file that is replaced.
const char* refusedKind(mode_t mode) {
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode) || S_ISDIR(mode))
        return nullptr;
    return "a special file";
}

// How `target` is written: in place (true), replaced (false), or refused.
bool inPlaceOrRefused(const std::string& target) {
    struct stat st {};
    // A name that does not stand for anything yet gets a new file.
    if (::stat(target.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        throw Error("Cannot write '" + target + "': " + systemErrorText(EISDIR));
    if (const char* kind = refusedKind(st.st_mode))
        throw Error("Cannot write '" + target + "': it is " + kind +
                    ", which is never replaced by a file");
    return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
}

void syncFolder(const std::string& folder, const std::string& target) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw Error("Cannot write '" + target + "': " + systemErrorText(errno));
    // Some file systems cannot sync a folder (EINVAL): their renames are
    // as safe as they get.
    const bool failed = ::fsync(fd) != 0 && errno != EINVAL;
    const int err = errno;
    ::close(fd);
    if (failed)
        throw Error("Cannot write '" + target + "': " + systemErrorText(err));
}

}  // namespace

std::string linkTargetOf(const std::string& path) {
    constexpr int kMaxLinks = 40;  // as many as the system follows itself
    std::string current = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size())
            return current;  // changed under us: write as the name says
        const std::string next(link.data(), static_cast<std::size_t>(n));
        current = next.front() == '/' ? next : folderOf(current) + "/" + next;
    }
    throw Error("Cannot write '" + path + "': " + systemErrorText(ELOOP));
}

bool writesInPlace(const std::string& target) {
    return inPlaceOrRefused(target);
}

SafeFileWriter::SafeFileWriter(std::string target, FileSync sync)
    : target_(std::move(target)), sync_(sync) {
    assert(!target_.empty());
    // The system follows the links to a pipe or a device itself, also the
    // ones of /proc that name no path (/dev/stdout).
    if (inPlaceOrRefused(target_))
        openInPlace();
    else
        createTemporary();
    buffer_.reserve(kBufferLimit);
}

void SafeFileWriter::openInPlace() {
    in_place_ = true;
    file_ = target_;
    // A pipe opens once a reader has opened it, as it does for the shell's
    // "> pipe"; O_NOCTTY keeps a terminal from becoming ours.
    do
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        throw Error("Cannot write '" + target_ + "': " + systemErrorText(errno));
}

void SafeFileWriter::createTemporary() {
    file_ = linkTargetOf(target_);
    // What an earlier run of the program left of its temporaries for this
    // file goes first, before it adds one of its own.
    removeStaleTemporaries(file_);
    // The temporary file lies beside the file it replaces, so that the
    // rename stays within one file system.
    std::string name = temporaryFilePattern(file_);
    int err = 0;
    registered_ = RegisteredTemporary(TemporaryKind::kFile, [&] {
        fd_ = createLockedFile(name);
        err = errno;
        return fd_ >= 0 ? name : std::string();
    });
    if (fd_ < 0) {
        // The file may well be writable while its folder takes no new file.
        const std::string folder = folderOf(file_);
        throw Error("Cannot write '" + target_ + "': cannot make a file in " +
                    (folder == "." ? std::string("this folder") : "the folder '" + folder + "'") +
                    " (" + systemErrorText(err) + ")");
    }
    temp_ = name;
    pacing_.emplace(file_);
    lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    ::fchmod(fd_, modeForTarget(file_));
}

SafeFileWriter::~SafeFileWriter() {
    // The pacing thread works on fd_ until it is stopped.
    if (pacing_)
        pacing_->stop();
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    registered_.forget();
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
}

void SafeFileWriter::fail(const char* what) {
    const int err = errno;
    throw Error(std::string(what) + " '" + target_ + "': " + systemErrorText(err));
}

void SafeFileWriter::flushBuffer() {
    writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void SafeFileWriter::writeAll(const char* p, std::size_t left) {
    assert(fd_ >= 0);
    if (pacing_)
        pacing_->beforeWrite(fd_, written_, left);
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<uint64_t>(n);
    }
    if (pacing_) {
        if (const int err = pacing_->afterWrite(fd_, written_)) {
            errno = err;
            fail("Cannot write");
        }
    }
}

void SafeFileWriter::write(const void* data, std::size_t size) {
    assert(!finished_ && "write after commit");
    if (buffer_.size() + size > kBufferLimit) {
        flushBuffer();
        if (size > kBufferLimit) {
            writeAll(static_cast<const char*>(data), size);
            return;
        }
    }
    buffer_.append(static_cast<const char*>(data), size);
}

void SafeFileWriter::put(char c) {
    if (buffer_.size() + 1 > kBufferLimit)
        flushBuffer();
    buffer_.push_back(c);
}

void SafeFileWriter::writeAt(uint64_t offset, const void* data, std::size_t size) {
    assert(!finished_ && "write after commit");
    assert(!in_place_ && "a pipe or a device cannot be written back into");
    assert(offset <= written_ + buffer_.size() && size <= written_ + buffer_.size() - offset);
    // The bytes then all lie in the file. Pages the pacing has written back
    // or let go are only read back and written again: it drops clean pages
    // alone, so nothing written here is lost.
    flushBuffer();
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write");
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

void SafeFileWriter::finish() {
    assert(!finished_ && "finish twice");
    finished_ = true;
    flushBuffer();
    if (pacing_) {
        if (const int err = pacing_->finish(fd_, written_)) {
            errno = err;
            fail("Cannot write");
        }
    }
    // A pipe or a device takes no sync: what it has, it has.
    if (sync_ == FileSync::kToDisk && !in_place_) {
        int synced = 0;
        do
            synced = ::fsync(fd_);
        while (synced != 0 && errno == EINTR);
        if (synced != 0)
            fail("Cannot write");
    }
    const int fd = fd_;
    fd_ = -1;
    // Some file systems report a failed write only here. The lock stays
    // with lock_fd_ until the rename.
    if (::close(fd) != 0)
        fail("Cannot write");
}

void SafeFileWriter::replace() {
    assert(finished_ && fd_ < 0 && "replace before finish");
    if (in_place_)
        return;
    assert(!temp_.empty() && "replace twice");
    if (::rename(temp_.c_str(), file_.c_str()) != 0)
        fail("Cannot replace");
    temp_.clear();
    registered_.forget();
    ::close(lock_fd_);
    lock_fd_ = -1;
    if (sync_ == FileSync::kToDisk)
        syncFolder(folderOf(file_), target_);
}

void SafeFileWriter::commit() {
    finish();
    replace();
}

void commitTogether(std::span<SafeFileWriter* const> writers) {
    for (SafeFileWriter* writer : writers)
        writer->finish();
    for (SafeFileWriter* writer : writers)
        writer->replace();
}

std::string systemTemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    return (dir && *dir) ? dir : "/tmp";
}

TempFile::TempFile(const char* prefix) {
    const std::string folder = systemTemporaryFolder();
    std::string pattern = folder + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw Error("Cannot create a temporary file in '" + folder +
                    "': " + systemErrorText(errno));
    path_ = name.data();
    file_ = ::fdopen(fd, "w+b");
    if (!file_) {
        const int err = errno;
        ::close(fd);
        ::unlink(path_.c_str());
        throw Error("Cannot open temporary file '" + path_ + "': " + systemErrorText(err));
    }
    // The name goes at once: the open stream is all we need, and a process
    // that is killed mid-way leaves nothing behind.
    ::unlink(path_.c_str());
}

TempFile::~TempFile() {
    if (file_)
        std::fclose(file_);
}

void TempFile::close() {
    if (!file_)
        return;
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0)
        throw Error("Cannot write temporary file '" + path_ + "': " + systemErrorText(errno));
}

std::string readWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw Error("Cannot open '" + path + "': " + systemErrorText(errno));
    std::string data;
    char chunk[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.append(chunk, n);
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed)
        throw Error("Cannot read '" + path + "': " + systemErrorText(err));
    return data;
}

}  // namespace vimble
