#include "tree/write_protection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vimble {

bool isWriteProtected(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::geteuid() == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // A read-only file system is not the file's protection: the write
    // itself reports it.
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::optional<std::string> firstWriteProtected(const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (isWriteProtected(file))
            return file;
    return std::nullopt;
}

}  // namespace vimble
