/*
 * Makes a uniquely named folder on construction, works on files in it by joining names to its
 * path, and deletes it with all its contents on destruction.
 */
#include "scratch_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "fuzz_check.h"

namespace vimble::fuzz {

ScratchDir::ScratchDir(const char* prefix) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so the pattern must be a writable string.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    fuzzCheck(::mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder", pattern);
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::names() const {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        result.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order.
    std::sort(result.begin(), result.end());
    return result;
}

void ScratchDir::put(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing first flushes the buffer, so a late write failure also shows in the check.
    out.close();
    fuzzCheck(static_cast<bool>(out), "cannot write a scratch file", file(name));
}

void ScratchDir::remove(const std::string& name) const {
    std::error_code ignored;
    std::filesystem::remove(file(name), ignored);
}

}  // namespace vimble::fuzz
