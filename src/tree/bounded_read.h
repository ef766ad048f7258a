#pragma once
// Reading a file that may be anything the user names: a description, a
// settings file, but also a device or a pipe that never ends. The bytes come
// in chunks of bounded size, and no more than a chosen number of them is
// ever taken, so neither time nor memory depends on what the file holds.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vimble {

class BoundedFileReader {
  public:
    // Opens the file; throws Error("Cannot open '<path>': <reason>").
    BoundedFileReader(std::string path, uint64_t limit);
    ~BoundedFileReader();
    BoundedFileReader(const BoundedFileReader&) = delete;
    BoundedFileReader& operator=(const BoundedFileReader&) = delete;

    // A regular file tells its size up front; a device or a pipe shows
    // that it is too large only by being read.
    bool knownTooLarge() const { return known_too_large_; }
    // The size a regular file reports, else 0; a hint for reserving memory.
    uint64_t sizeHint() const { return size_hint_; }

    // Up to `size` bytes; 0 at the end of the file or once `limit` bytes
    // have been read. A failed read throws Error("Cannot read '<path>': ...").
    std::size_t read(char* data, std::size_t size);
    // After read() gave 0: whether the file holds more than `limit` bytes.
    bool overLimit();

    const std::string& path() const { return path_; }

  private:
    std::size_t readSome(char* data, std::size_t size);

    std::string path_;
    uint64_t limit_;
    uint64_t taken_ = 0;
    int fd_ = -1;
    bool known_too_large_ = false;
    uint64_t size_hint_ = 0;
};

// The whole file, which must hold at most `limit` bytes; a larger one throws
// Error(too_large_text) before more than `limit` + 1 bytes are read.
std::string readFileAtMost(const std::string& path, uint64_t limit,
                           const std::string& too_large_text);

// The first bytes of a file, at most `limit` of them.
struct FileHead {
    std::string bytes;
    bool complete = true;  // false when the file goes on beyond `limit`
};
FileHead readFileHead(const std::string& path, uint64_t limit);

}  // namespace vimble
