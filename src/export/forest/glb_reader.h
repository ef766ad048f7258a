#pragma once
// A glb file read back to be built into another: its JSON chunk parsed, its
// binary chunk left on the disk and read a range at a time, so that the
// memory a forest takes does not grow with its trees' meshes. The file is
// opened for each read, so that a forest of many variants holds no more
// than one open at a time.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tree/safe_file.h"

namespace vimble::forest {

// Objects keep their members in the order read, so that what is carried over
// reads as its writer wrote it.
using Json = nlohmann::ordered_json;

// The member `key` of `object`, or none, also when it is no object.
inline const Json* member(const Json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
inline Json* member(Json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

class GlbReader {
  public:
    // Opens and checks the file's header and chunks; throws Error naming
    // it when it is no glb file of glTF 2.0 or its JSON does not parse.
    explicit GlbReader(const std::string& path);

    const std::string& path() const { return path_; }
    const Json& json() const { return json_; }
    // The length of the binary chunk's data; 0 when there is none.
    uint64_t binBytes() const { return bin_bytes_; }

    // `length` bytes from `offset` into the binary chunk's data, which must
    // lie inside it.
    std::string read(uint64_t offset, uint64_t length) const;
    // The same, written into `out` in pieces.
    void copyTo(SafeFileWriter& out, uint64_t offset, uint64_t length) const;

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    using File = std::unique_ptr<std::FILE, Closer>;

    // The file, at `offset` into the binary chunk's data.
    File openAt(uint64_t offset) const;
    [[noreturn]] void fail(const std::string& why) const;

    std::string path_;
    Json json_;
    uint64_t bin_start_ = 0;  // where the binary chunk's data begins in the file
    uint64_t bin_bytes_ = 0;
};

}  // namespace vimble::forest
