#pragma once
// A small reader and writer of the plain-text settings format: "[Section]"
// lines and "Key=Value" lines. Sections and keys are compared without
// regard to case; integers are decimal or 0x hexadecimal. Standard C++ only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimble {

class IniFile {
  public:
    // Parses text (a missing file is simply an empty IniFile).
    static IniFile parse(std::string_view text);
    // Reads a file; a missing or unreadable file gives an empty IniFile. Of
    // a file larger than kMaxFileBytes only the whole lines within that many
    // bytes are read: no settings file of this program comes near it.
    static IniFile load(const std::string& path);
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;  // at most 255 characters
    int64_t readInteger(std::string_view section, std::string_view key, int64_t fallback) const;
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

    // Sets a value, keeping the order of sections and keys as first written.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int64_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    std::string text() const;
    // Writes the whole file safely; throws Error("Unable to write to <path>").
    void save(const std::string& path) const;

  private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    std::vector<Section> sections_;
};

}  // namespace vimble
