#pragma once
// Writing a file without ever destroying the old one: the bytes go into a
// fresh temporary file beside the target, every write and the close are
// checked, and only then is the temporary renamed over the target. A writer
// that is destroyed without commit() removes its temporary file, and so does
// the program when a signal stops it (cleanup_signals.h); what a killed
// program leaves, the next write of the same file sweeps away
// (stale_temporaries.h).
//
// As careful editors do, a target that is a symbolic link is written through
// the link (the link stays, its target gets the bytes), and a file that is
// replaced keeps its permission bits. A file of several hard links is
// replaced under the name written to: that name gets the new bytes, the
// other names keep the old file, as after any rename of a new version into
// place (writing in place instead would lose the old bytes on a failure).
//
// A named pipe or a character device (a terminal, /dev/null) is never
// replaced by a plain file: the bytes are written into it as it is, with no
// temporary and no rename. A block device, a socket or a folder is refused.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tree/disk_pacing.h"
#include "tree/temporary_registry.h"

namespace vimble {

// Whether the bytes are on the disk before the old file is replaced.
enum class FileSync {
    // Renamed as soon as written; the system puts them on the disk in its
    // own time. For models, which a crash loses only until planted again.
    kNone,
    // Flushed to the disk before the rename, the folder's entry after it:
    // the user's work (descriptions, settings) survives a crash or a power
    // cut as the old version or as the new one.
    kToDisk,
};

class SafeFileWriter {
  public:
    // Creates the temporary file (or opens a pipe or device); throws Error
    // naming the target on failure.
    explicit SafeFileWriter(std::string target, FileSync sync = FileSync::kNone);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Buffered writes; a failure throws Error with the system's reason.
    void write(const void* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }
    void put(char c);
    // Overwrites `size` bytes already written, from `offset` on: for a
    // header whose numbers are known only once the data after it is
    // written. Checked as write() is; not for a pipe or a device (inPlace()),
    // and only before commit().
    void writeAt(uint64_t offset, const void* data, std::size_t size);

    // finish() and replace(): throws on failure, leaving the target as it
    // was (a pipe or device has had what was written).
    void commit();
    // The two halves of commit(), for files that go together (commitTogether).
    // finish(): the last bytes written, flushed to the disk when asked,
    // closed; any failure throws and the target is as it was.
    void finish();
    // replace(): after finish(), the temporary renamed over the target.
    void replace();

    const std::string& target() const { return target_; }
    // Whether the bytes go into the target as it is (a pipe or a device).
    bool inPlace() const { return in_place_; }

  private:
    [[noreturn]] void fail(const char* what);
    void flushBuffer();
    void writeAll(const char* data, std::size_t size);
    void openInPlace();
    void createTemporary();

    std::string target_;  // the name as given, for messages
    std::string file_;    // the file it stands for, links followed
    std::string temp_;
    FileSync sync_;
    bool in_place_ = false;
    bool finished_ = false;
    int fd_ = -1;
    // A second descriptor of the temporary, which holds its writer's lock
    // until the rename, after fd_ is closed (stale_temporaries.h).
    int lock_fd_ = -1;
    RegisteredTemporary registered_;
    std::string buffer_;
    // The bytes in the file so far, and how they go to the disk (not for a
    // pipe or a device, which take them as they come).
    uint64_t written_ = 0;
    std::optional<DiskPacing> pacing_;
};

// Commits `writers` as one: every file is finished first, and only when all
// are complete are they renamed, in the order given. A failure before the
// renames throws and leaves every target as it was.
void commitTogether(std::span<SafeFileWriter* const> writers);

// The file a name stands for in the end: symbolic links followed, also to a
// file that does not exist yet. Throws Error on a loop of links.
std::string linkTargetOf(const std::string& path);

// Whether `target` is written into as it is (a named pipe or a character
// device, links followed) rather than replaced. Throws the Error the writer
// would for a target it refuses (a block device, a socket, a folder).
bool writesInPlace(const std::string& target);

// The system's temporary folder: TMPDIR, else /tmp.
std::string systemTemporaryFolder();

// A scratch file of the system's temporary folder (TMPDIR, else /tmp), made
// with a fresh unique name that is removed at once: the file lives only as
// long as its open stream, so nothing is left behind, even by a crash.
class TempFile {
  public:
    explicit TempFile(const char* prefix);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // The name it was made under (for messages; it no longer exists).
    const std::string& path() const { return path_; }
    // The stream opened for writing and reading ("w+b"); throws on failure.
    std::FILE* stream() const { return file_; }
    // Closes the stream early, reporting a failed close as Error.
    void close();

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

// The text of the system's error number, for file error messages.
std::string systemErrorText(int error_number);

// Reads a whole file; throws Error("Cannot open '<path>': <reason>") and the like.
std::string readWholeFile(const std::string& path);

}  // namespace vimble
