/*
 * Turns a broken check into one of two outcomes. A failure whose text is on the known list is
 * thrown as a private exception, which unwinds to the wrapper around the input's checks and ends
 * them there; any other failure is printed and aborts the process. The UTF-8 and error text checks
 * report through the same path, so they can be listed as known too.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vimble::fuzz {

namespace {

// A failed check of a fault the run was told of.
struct KnownFault {
    std::string what;
};

// Built at the first failed check and kept for the process, so later changes to the variable have
// no effect.
const std::vector<std::string>& knownFaults() {
    static const std::vector<std::string> known = [] {
        std::vector<std::string> list;
        const char* env = std::getenv("VIMBLE_FUZZ_KNOWN");
        std::string_view rest = env ? env : "";
        while (!rest.empty()) {
            const std::size_t bar = rest.find('|');
            // Skips empty entries: "a||b" gives just "a" and "b".
            if (bar != 0)
                list.emplace_back(rest.substr(0, bar));
            // The last entry has no bar; npos + 1 would wrap to 0, remove nothing and loop
            // forever.
            rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
        }
        return list;
    }();
    return known;
}

bool isKnown(std::string_view what) {
    for (const std::string& known : knownFaults())
        if (what == known)
            return true;
    return false;
}

void saveFirstInput(const std::string& what, const uint8_t* data, std::size_t size) {
    const char* dir = std::getenv("VIMBLE_FUZZ_KNOWN_DIR");
    if (!dir)
        return;
    uint64_t hash = 14695981039346656037u;  // FNV-1a: a stable name per check
    for (unsigned char c : what)
        hash = (hash ^ c) * 1099511628211u;
    char name[32];
    std::snprintf(name, sizeof name, "known-%016llx", static_cast<unsigned long long>(hash));
    const std::string path = std::string(dir) + "/" + name;
    // An existing file is kept, even from an earlier run with the same folder.
    if (std::filesystem::exists(path))
        return;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

// Only KnownFault is caught; any other exception leaves this function.
int runChecks(const uint8_t* data, std::size_t size, const std::function<void()>& checks) {
    try {
        checks();
        return 0;
    } catch (const KnownFault& fault) {
        saveFirstInput(fault.what, data, size);
        return -1;
    }
}

// Never returns. KnownFault does not derive from Error, so a target's catch of Error lets it
// through.
void fuzzFailure(std::string_view what, std::string_view detail) {
    if (isKnown(what))
        throw KnownFault{std::string(what)};
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty())
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::fflush(stderr);
    std::abort();
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 could only start overlong forms, and F5 upwards only codes past the limit.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        const char32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        // E0 80 80 decodes to 0, below 0x800, and ED A0 80 to the surrogate 0xD800.
        if (code < smallest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

void checkErrorText(const Error& error) {
    const std::string_view text = error.what();
    fuzzCheck(!text.empty(), "an error without a text");
    // A line end at the very end fails as well.
    fuzzCheck(text.find_first_of("\r\n") == std::string_view::npos, "an error of several lines",
              text);
    fuzzCheck(isValidUtf8(text), "an error that is not valid UTF-8", text);
}

}  // namespace vimble::fuzz
