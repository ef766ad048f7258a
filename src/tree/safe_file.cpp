#include "tree/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tree/error.h"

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

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a name stands for in the end. A symbolic link is followed to its
// target, also to one that does not exist yet, so that the new bytes go
// where the link points and the link itself stays a link.
std::string followLinks(const std::string& path) {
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

}  // namespace

SafeFileWriter::SafeFileWriter(std::string target)
    : target_(std::move(target)), file_(followLinks(target_)) {
    assert(!target_.empty());
    // The temporary file lies beside the file it replaces, so that the
    // rename stays within one file system.
    std::string pattern = folderOf(file_) + "/." + baseNameOf(file_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0)
        throw Error("Cannot write '" + target_ + "': " + systemErrorText(errno));
    temp_ = name.data();
    ::fchmod(fd_, modeForTarget(file_));
    buffer_.reserve(kBufferLimit);
}

SafeFileWriter::~SafeFileWriter() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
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
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void SafeFileWriter::write(const void* data, std::size_t size) {
    assert(fd_ >= 0 && "write after commit");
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

void SafeFileWriter::commit() {
    assert(fd_ >= 0 && "commit twice");
    flushBuffer();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail("Cannot write");
    if (::rename(temp_.c_str(), file_.c_str()) != 0)
        fail("Cannot replace");
    temp_.clear();
}

TempFile::TempFile(const char* prefix) {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && *dir) ? dir : "/tmp";
    std::string pattern = folder + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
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
