#include "export/formats/compress_scratch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tree/error.h"
#include "tree/safe_file.h"
#include "tree/stale_temporaries.h"

namespace vimble {

namespace {

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CompressScratch::CompressScratch(const std::string& target, bool in_place) {
    // Beside the file the target's links stand for, on the disk that will
    // hold the model anyway.
    std::string pattern = in_place
                              ? stagingFolderPattern(systemTemporaryFolder() + "/vimble-compress")
                              : stagingFolderPattern(linkTargetOf(target));
    int error = 0;
    registered_.emplace_back(TemporaryKind::kFolder, [&] {
        lock_fd_ = createLockedFolder(pattern);
        error = errno;
        return lock_fd_ >= 0 ? pattern : std::string();
    });
    if (lock_fd_ < 0)
        throw Error("Cannot write '" + target + "': " + systemErrorText(error));
    folder_ = pattern;
    // The plain file keeps the target's name, so that what its writer says
    // of it names the model.
    file_ = folder_ + "/" + baseNameOf(target);
    registered_.emplace_back(file_, TemporaryKind::kFile);
}

CompressScratch::~CompressScratch() {
    if (mapped_)
        ::munmap(mapped_, mapped_size_);
    ::unlink(file_.c_str());
    ::rmdir(folder_.c_str());
    ::close(lock_fd_);
}

std::string_view CompressScratch::map() {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error("Cannot read '" + file_ + "': " + systemErrorText(errno));
    struct stat st {};
    const bool measured = ::fstat(fd, &st) == 0;
    int error = errno;
    if (measured && st.st_size > 0) {
        mapped_size_ = static_cast<std::size_t>(st.st_size);
        mapped_ = ::mmap(nullptr, mapped_size_, PROT_READ, MAP_PRIVATE, fd, 0);
        error = errno;
        if (mapped_ == MAP_FAILED)
            mapped_ = nullptr;
    }
    ::close(fd);
    // The mapping holds the bytes; the name is no longer needed.
    ::unlink(file_.c_str());
    if (!measured || (st.st_size > 0 && !mapped_))
        throw Error("Cannot read '" + file_ + "': " + systemErrorText(error));
    return mapped_ ? std::string_view(static_cast<const char*>(mapped_), mapped_size_)
                   : std::string_view();
}

}  // namespace vimble
