#pragma once
// Writing a file without ever destroying the old one: the bytes go into a
// fresh temporary file beside the target, every write and the close are
// checked, and only then is the temporary renamed over the target. A writer
// that is destroyed without commit() removes its temporary file.
//
// As careful editors do, a target that is a symbolic link is written through
// the link (the link stays, its target gets the bytes), and a file that is
// replaced keeps its permission bits.

#include <cstdio>
#include <string>
#include <string_view>

namespace vimble {

class SafeFileWriter {
  public:
    // Creates the temporary file; throws Error naming the target on failure.
    explicit SafeFileWriter(std::string target);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Buffered writes; a failure throws Error with the system's reason.
    void write(const void* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }
    void put(char c);

    // Flushes, closes and renames over the target. Throws on failure,
    // leaving the target as it was.
    void commit();

    const std::string& target() const { return target_; }

  private:
    [[noreturn]] void fail(const char* what);
    void flushBuffer();
    void writeAll(const char* data, std::size_t size);

    std::string target_;  // the name as given, for messages
    std::string file_;    // the file it stands for, links followed
    std::string temp_;
    int fd_ = -1;
    std::string buffer_;
};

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
