#pragma once
// A small reader and writer of the plain-text settings format: "[Section]"
// lines and "Key=Value" lines. Sections and keys are compared without
// regard to case; integers are decimal or 0x hexadecimal. Standard C++ only.
//
// The file may be shared with people and programs that put their own
// things in it, so every line read is kept: comments, sections and keys
// this program does not know, even lines it makes nothing of, go back into
// the file as they were (only blank lines are not kept; the writer puts one
// between sections).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimble {

struct IniRead;

// The keys of one section that a program owns: it writes them itself, and
// on writing back it drops what the file held for them.
struct IniSectionKeys {
    std::string name;
    std::vector<std::string> keys;
};

class IniFile {
  public:
    // Parses text (a missing file is simply an empty IniFile).
    static IniFile parse(std::string_view text);
    // Reads a file without ever waiting on it: a named pipe or a device is
    // not read at all. Of a file larger than kMaxFileBytes only the whole
    // lines within that many bytes are read (no settings file of this
    // program comes near it); a file that is not text is not read.
    static IniRead read(const std::string& path);
    // The lines read(path) gives, whatever it found.
    static IniFile load(const std::string& path);
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

    bool empty() const { return sections_.empty(); }
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;  // at most 255 characters
    int64_t readInteger(std::string_view section, std::string_view key, int64_t fallback) const;
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

    // Sets a value, keeping the order of sections and keys as first written.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int64_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    // Adds to this file every line of `old` that `owned` does not claim, as
    // it was read: the lines before old's first section come first; then
    // the owned sections in the order `owned` lists them, each with this
    // file's lines and after them old's other lines of that section (a
    // section left with no lines is not written); then this file's other
    // sections, and last old's sections that no one owns, each as it was.
    void keepUnowned(const IniFile& old, const std::vector<IniSectionKeys>& owned);

    std::string text() const;
    // Writes the whole file safely. Throws Error("Unable to write to <path>:
    // <reason>"), leaving any old file as it was; a folder, a named pipe or a
    // device of that name is never replaced ("...: it is a folder").
    void save(const std::string& path) const;

  private:
    // An entry "key=value", or a line kept as it was read that has no key:
    // a comment, or a line this reader makes nothing of.
    struct Line {
        std::string key;
        std::string value;
        std::string text;  // as read; empty for an entry set by writeString
    };
    struct Section {
        std::string name;
        bool headed = true;  // false: the lines before the first section header
        std::vector<Line> lines;
    };
    Section* findSection(std::string_view name);
    std::vector<Section> sections_;
};

// What IniFile::read found at a path.
struct IniRead {
    enum class Found {
        kFile,     // a regular file: `ini` holds what could be read of it
        kNothing,  // no file of that name, nor a folder it could be in
        kFolder,
        kSpecial,  // a named pipe, a device or a socket, which is not read
        kFailure,  // it could not be opened or read
    };
    Found found = Found::kNothing;
    IniFile ini;
    // kFile: why some or all of it was not read ("is not a text file"), empty
    // when all of it was; kSpecial: what it is ("a named pipe"); kFailure: the
    // system's reason.
    std::string problem;
};

}  // namespace vimble
