#include "ui/settings/ini_file.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>

#include "tree/bounded_read.h"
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

}  // namespace

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    Section* current = nullptr;  // entries before the first section belong to none
    while (!text.empty()) {
        // A line ends in a line feed, a carriage return and a line feed, or
        // a carriage return alone: none of them may end up inside a value,
        // which is written back as one line.
        const std::size_t eol = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, eol);
        std::size_t skip = eol == std::string_view::npos ? text.size() : eol + 1;
        if (eol != std::string_view::npos && text[eol] == '\r' && skip < text.size() &&
            text[skip] == '\n')
            ++skip;
        text.remove_prefix(skip);
        line = trimmed(line);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            ini.sections_.push_back({std::string(trimmed(line.substr(1, close - 1))), {}});
            current = &ini.sections_.back();
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || current == nullptr)
            continue;
        current->entries.push_back(
            {std::string(trimmed(line.substr(0, eq))), std::string(trimmed(line.substr(eq + 1)))});
    }
    return ini;
}

IniFile IniFile::load(const std::string& path) {
    FileHead head;
    try {
        head = readFileHead(path, kMaxFileBytes);
    } catch (const Error&) {
        // A missing or unreadable file gives the defaults, like an empty one.
        return {};
    }
    std::string_view text = head.bytes;
    // Of a file cut short only whole lines count: a value cut in the middle
    // would be a different value.
    if (!head.complete)
        text = text.substr(0, text.find_last_of("\r\n") + 1);
    return parse(text);
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
    // The first entry of that name in file order counts, as a reader that
    // stops at the first match would see it.
    for (const Section& s : sections_) {
        if (!sameName(s.name, section))
            continue;
        for (const Entry& e : s.entries)
            if (sameName(e.key, key))
                return e.value;
    }
    return std::nullopt;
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
    auto s = std::find_if(sections_.begin(), sections_.end(),
                          [&](const Section& x) { return sameName(x.name, section); });
    if (s == sections_.end()) {
        sections_.push_back({std::string(section), {}});
        s = std::prev(sections_.end());
    }
    auto e = std::find_if(s->entries.begin(), s->entries.end(),
                          [&](const Entry& x) { return sameName(x.key, key); });
    if (e == s->entries.end())
        s->entries.push_back({std::string(key), std::string(value)});
    else
        e->value = value;
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int64_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

std::string IniFile::text() const {
    std::string out;
    for (const Section& s : sections_) {
        if (!out.empty())
            out += '\n';
        out += '[';
        out += s.name;
        out += "]\n";
        for (const Entry& e : s.entries) {
            out += e.key;
            out += '=';
            out += e.value;
            out += '\n';
        }
    }
    return out;
}

void IniFile::save(const std::string& path) const {
    try {
        SafeFileWriter writer(path);
        writer.write(text());
        writer.commit();
    } catch (const Error&) {
        // The user sees which file could not be written; the old one is kept.
        throw Error("Unable to write to " + path);
    }
}

}  // namespace vimble
