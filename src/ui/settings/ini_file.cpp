#include "ui/settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <charconv>

#include "tree/error.h"
#include "tree/numeric.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

constexpr std::size_t kMaxStringChars = 255;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The length of the UTF-8 sequence that starts at s[i], or 1 when none does
// there: a stray continuation byte or a broken sequence counts as one
// character of its own, so that no run of bytes escapes the count.
std::size_t characterLength(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || i + length > s.size())
        return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// At most 255 characters, never cut inside a UTF-8 character, and without
// the blanks a cut can leave at the end: the next read trims them, so a
// value must not end in one, or it would change from run to run.
std::string limitedString(std::string_view s) {
    std::size_t end = 0;
    for (std::size_t chars = 0; end < s.size() && chars < kMaxStringChars; ++chars)
        end += characterLength(s, end);
    return std::string(trimmed(s.substr(0, end)));
}

// A decimal integer, or hexadecimal after "0x" / "0X"; nothing else.
std::optional<int64_t> integerOf(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        uint64_t value = 0;
        const char* first = t.data() + 2;
        const char* last = t.data() + t.size();
        const auto res = std::from_chars(first, last, value, 16);
        if (res.ec != std::errc() || res.ptr != last || value > static_cast<uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<int64_t>(value);
    }
    try {
        return parseInteger(t);
    } catch (const Error&) {
        // Not a number: the caller falls back to its default.
        return std::nullopt;
    }
}

[[maybe_unused]] bool isPlainName(std::string_view s) {
    return !s.empty() && s.find_first_of("\r\n") == std::string_view::npos;
}

// What a file that is not a regular one is, for the user.
std::string fileKindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// The reason in a file writer's message "Cannot ... '<path>': <reason>",
// so that the user's message names the file once; any other message whole.
std::string reasonOf(const std::string& message, const std::string& path) {
    const std::string named = "'" + path + "': ";
    const std::size_t at = message.find(named);
    return at == std::string::npos ? message : message.substr(at + named.size());
}

}  // namespace

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    // Editors on some systems begin a UTF-8 file with a byte order mark,
    // which would otherwise make the first section header a line of text.
    // It is dropped from whichever line comes first once blank lines are
    // left out, as often as it is repeated there: that line begins the
    // written file, where a mark would be dropped on the next reading, and
    // the file would not settle.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    bool before_first_line = true;
    // Lines before the first section belong to none: they are kept, but
    // nothing in them is an entry.
    std::optional<std::size_t> current;
    while (!text.empty()) {
        // A line ends in a line feed, a carriage return and a line feed, or
        // a carriage return alone: none of them may end up inside a value,
        // which is written back as one line.
        const std::size_t eol = text.find_first_of("\r\n");
        std::string_view raw = text.substr(0, eol);
        std::size_t skip = eol == std::string_view::npos ? text.size() : eol + 1;
        if (eol != std::string_view::npos && text[eol] == '\r' && skip < text.size() &&
            text[skip] == '\n')
            ++skip;
        text.remove_prefix(skip);
        while (before_first_line && raw.starts_with(kByteOrderMark))
            raw.remove_prefix(kByteOrderMark.size());
        const std::string_view line = trimmed(raw);
        if (line.empty())
            continue;
        before_first_line = false;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos) {
                ini.sections_.push_back(
                    {std::string(trimmed(line.substr(1, close - 1))), true, {}});
                current = ini.sections_.size() - 1;
                continue;
            }
        }
        Line kept{{}, {}, std::string(raw)};
        const std::size_t eq = line.find('=');
        if (current && line.front() != ';' && eq != std::string_view::npos) {
            kept.key = trimmed(line.substr(0, eq));
            kept.value = trimmed(line.substr(eq + 1));
        }
        if (!current) {
            if (ini.sections_.empty())
                ini.sections_.push_back({std::string(), false, {}});
            ini.sections_.front().lines.push_back(std::move(kept));
        } else {
            ini.sections_[*current].lines.push_back(std::move(kept));
        }
    }
    return ini;
}

IniRead IniFile::read(const std::string& path) {
    IniRead result;
    // Opening a named pipe for reading would wait for a writer, and reading
    // a device may never end: the file is opened without waiting and read
    // only when it turns out to be a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // No file, or no folder for it: the defaults, as on a first run.
        if (err != ENOENT && err != ENOTDIR) {
            result.found = IniRead::Found::kFailure;
            result.problem = systemErrorText(err);
        }
        return result;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.found = IniRead::Found::kFailure;
        result.problem = systemErrorText(errno);
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        result.found = IniRead::Found::kFolder;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.found = IniRead::Found::kSpecial;
        result.problem = fileKindOf(st.st_mode);
        return result;
    }

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(
        std::min<uint64_t>(static_cast<uint64_t>(std::max<off_t>(st.st_size, 0)), kMaxFileBytes)));
    bool beyond_limit = false;
    char chunk[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.found = IniRead::Found::kFailure;
            result.problem = systemErrorText(errno);
            return result;
        }
        if (n == 0)
            break;
        const std::size_t room = kMaxFileBytes - bytes.size();
        bytes.append(chunk, std::min(static_cast<std::size_t>(n), room));
        if (static_cast<std::size_t>(n) > room) {
            beyond_limit = true;
            break;
        }
    }
    result.found = IniRead::Found::kFile;
    // Control characters other than the blanks do not occur in text; a
    // file with them is something else, and none of it is taken as settings.
    const bool text = std::none_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && !std::isspace(u)) || u == 0x7F;
    });
    if (!text) {
        result.problem = "is not a text file";
        return result;
    }
    std::string_view within = bytes;
    // Of a file cut short only whole lines count: a value cut in the middle
    // would be a different value.
    if (beyond_limit) {
        within = within.substr(0, within.find_last_of("\r\n") + 1);
        result.problem = "is larger than 1 MiB";
    }
    result.ini = parse(within);
    return result;
}

IniFile IniFile::load(const std::string& path) {
    return read(path).ini;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
    // The first entry of that name in file order counts, as a reader that
    // stops at the first match would see it.
    for (const Section& s : sections_) {
        if (!s.headed || !sameName(s.name, section))
            continue;
        for (const Line& e : s.lines)
            if (!e.key.empty() && sameName(e.key, key))
                return e.value;
    }
    return std::nullopt;
}

IniFile::Section* IniFile::findSection(std::string_view name) {
    const auto s = std::find_if(sections_.begin(), sections_.end(), [&](const Section& x) {
        return x.headed && sameName(x.name, name);
    });
    return s == sections_.end() ? nullptr : &*s;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    const std::optional<std::string> value = find(section, key);
    return limitedString(value ? std::string_view(*value) : fallback);
}

int64_t IniFile::readInteger(std::string_view section, std::string_view key,
                             int64_t fallback) const {
    const std::optional<std::string> value = find(section, key);
    if (!value)
        return fallback;
    return integerOf(*value).value_or(fallback);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
    const std::optional<std::string> value = find(section, key);
    if (!value)
        return fallback;
    const std::optional<int64_t> number = integerOf(*value);
    return number ? *number != 0 : fallback;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    assert(isPlainName(section) && section.find(']') == std::string_view::npos);
    assert(isPlainName(key) && key.find('=') == std::string_view::npos);
    assert(value.find_first_of("\r\n") == std::string_view::npos);
    Section* s = findSection(section);
    if (s == nullptr) {
        sections_.push_back({std::string(section), true, {}});
        s = &sections_.back();
    }
    auto e = std::find_if(s->lines.begin(), s->lines.end(),
                          [&](const Line& x) { return !x.key.empty() && sameName(x.key, key); });
    if (e == s->lines.end()) {
        s->lines.push_back({std::string(key), std::string(value), {}});
    } else {
        e->value = value;
        e->text.clear();  // written anew from key and value
    }
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int64_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::keepUnowned(const IniFile& old, const std::vector<IniSectionKeys>& owned) {
    const auto owner = [&](std::string_view name) -> const IniSectionKeys* {
        for (const IniSectionKeys& o : owned)
            if (sameName(o.name, name))
                return &o;
        return nullptr;
    };
    const auto claims = [](const IniSectionKeys& o, std::string_view key) {
        return std::any_of(o.keys.begin(), o.keys.end(),
                           [&](const std::string& k) { return sameName(k, key); });
    };
    std::vector<Section> merged;
    for (const Section& s : old.sections_)
        if (!s.headed)
            merged.push_back(s);
    for (const IniSectionKeys& o : owned) {
        Section section{o.name, true, {}};
        if (const Section* mine = findSection(o.name))
            section = *mine;
        for (const Section& s : old.sections_) {
            if (!s.headed || !sameName(s.name, o.name))
                continue;
            for (const Line& line : s.lines)
                if (line.key.empty() || !claims(o, line.key))
                    section.lines.push_back(line);
        }
        if (!section.lines.empty())
            merged.push_back(std::move(section));
    }
    for (const Section& s : sections_)
        if (s.headed && owner(s.name) == nullptr)
            merged.push_back(s);
    for (const Section& s : old.sections_)
        if (s.headed && owner(s.name) == nullptr)
            merged.push_back(s);
    sections_ = std::move(merged);
}

std::string IniFile::text() const {
    std::string out;
    for (const Section& s : sections_) {
        if (!out.empty())
            out += '\n';
        if (s.headed) {
            out += '[';
            out += s.name;
            out += "]\n";
        }
        for (const Line& e : s.lines) {
            if (e.text.empty()) {
                out += e.key;
                out += '=';
                out += e.value;
            } else {
                out += e.text;
            }
            out += '\n';
        }
    }
    return out;
}

void IniFile::save(const std::string& path) const {
    const std::string failure = "Unable to write to " + path + ": ";
    // Replacing a folder, a pipe or a device with a plain file would do
    // harm far beyond the settings; the user is told what is in the way.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw Error(failure + "it is " + fileKindOf(st.st_mode));
    try {
        // The settings are the user's work: on the disk before the old
        // file goes, so that a crash leaves one version or the other.
        SafeFileWriter writer(path, FileSync::kToDisk);
        writer.write(text());
        writer.commit();
    } catch (const Error& e) {
        // The old file is kept; the user sees which file and why.
        throw Error(failure + reasonOf(e.what(), path));
    }
}

}  // namespace vimble
