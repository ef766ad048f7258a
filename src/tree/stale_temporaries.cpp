#include "tree/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vimble {

namespace {

constexpr std::string_view kFileInfix = ".writing-";
constexpr std::string_view kFolderInfix = ".planting-";
// What mkstemp() and mkdtemp() replace, and the letters they put there.
constexpr std::string_view kUnique = "XXXXXX";
constexpr std::string_view kUniqueLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// A few rounds are plenty: a sweep takes a fresh temporary only in the
// moment between its making and its lock.
constexpr int kCreateTries = 8;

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

// The hidden name's start for `base`: "." + base + infix, the base cut so
// that the whole name with its six unique letters fits a folder entry.
std::string hiddenPrefix(const std::string& base, std::string_view infix) {
    constexpr std::size_t kNameMax = NAME_MAX;
    const std::size_t room = kNameMax - 1 - infix.size() - kUnique.size();
    std::size_t keep = std::min(base.size(), room);
    // Not inside a character: back off over UTF-8 continuation bytes.
    while (keep > 0 && keep < base.size() &&
           (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + base.substr(0, keep) + std::string(infix);
}

std::string patternFor(const std::string& file, std::string_view infix) {
    assert(!file.empty());
    const std::string folder = folderOf(file);
    const std::string name = hiddenPrefix(baseNameOf(file), infix) + std::string(kUnique);
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool isUniqueTail(std::string_view tail) {
    return tail.size() == kUnique.size() &&
           tail.find_first_not_of(kUniqueLetters) == std::string_view::npos;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the writer's lock on a temporary just made and checks that its name
// still stands for it (a sweep may have taken it before the lock). A file
// system without locks lets the writer go on: a sweep there proves nothing
// either, so it leaves the temporary alone.
bool lockAsWriter(int fd, const std::string& name) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            break;
    }
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && sameFile(held, named);
}

// Removes `path` when it is provably a dead writer's temporary (see the
// header): the right kind, the user's own, and unlocked.
void removeIfStale(const std::string& path, bool folder) {
    const int flags =
        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (folder ? O_DIRECTORY : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return;
    struct stat held {};
    struct stat named {};
    const bool right_kind = ::fstat(fd, &held) == 0 &&
                            (folder ? S_ISDIR(held.st_mode) : S_ISREG(held.st_mode)) &&
                            held.st_uid == ::geteuid();
    // A live writer holds the lock; once we hold it, no writer can take
    // the temporary back, and the name must still be the file we locked.
    if (right_kind && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        sameFile(held, named)) {
        if (folder) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        } else {
            ::unlink(path.c_str());
        }
    }
    ::close(fd);
}

}  // namespace

std::string temporaryFilePattern(const std::string& file) {
    return patternFor(file, kFileInfix);
}

std::string stagingFolderPattern(const std::string& file) {
    return patternFor(file, kFolderInfix);
}

int createLockedFile(std::string& pattern) {
    for (int tries = 0; tries < kCreateTries; ++tries) {
        std::string name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (lockAsWriter(fd, name)) {
            pattern = name;
            return fd;
        }
        ::close(fd);  // swept before it was locked: the name is gone, make another
    }
    errno = EAGAIN;
    return -1;
}

int createLockedFolder(std::string& pattern) {
    for (int tries = 0; tries < kCreateTries; ++tries) {
        std::string name = pattern;
        if (::mkdtemp(name.data()) == nullptr)
            return -1;
        const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && lockAsWriter(fd, name)) {
            pattern = name;
            return fd;
        }
        if (fd >= 0)
            ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

void removeStaleTemporaries(const std::string& file) noexcept {
    try {
        const std::string folder = folderOf(file);
        const std::string base = baseNameOf(file);
        const std::string file_prefix = hiddenPrefix(base, kFileInfix);
        const std::string folder_prefix = hiddenPrefix(base, kFolderInfix);
        // The names are gathered first: entries removed while a folder is
        // read may make the listing skip others.
        std::vector<std::pair<std::string, bool>> candidates;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            for (const auto& [prefix, is_folder] :
                 {std::pair{std::string_view(file_prefix), false},
                  std::pair{std::string_view(folder_prefix), true}})
                if (name.starts_with(prefix) && isUniqueTail(name.substr(prefix.size())))
                    candidates.emplace_back(std::string(name), is_folder);
        }
        ::closedir(dir);
        for (const auto& [name, is_folder] : candidates)
            removeIfStale(folder == "/" ? "/" + name : folder + "/" + name, is_folder);
    } catch (...) {
        // Out of memory while listing: the sweep is a courtesy, the write
        // itself goes on.
    }
}

}  // namespace vimble
