// The settings file reader. Whatever the file holds, reading it gives usable
// settings without an error, those settings can be written (a failure there
// loses the whole session's settings at exit), and what is written reads
// back to settings that are written the same way: one round trip settles the
// file. The key-value layer on its own settles in one round trip as well.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "scratch_dir.h"
#include "tree/error.h"
#include "ui/settings/ini_file.h"
#include "ui/settings/program_settings.h"

using namespace vimble;
using namespace vimble::fuzz;

namespace {

constexpr std::size_t kMaxStringChars = 255;

std::size_t utf8Chars(std::string_view text) {
    std::size_t chars = 0;
    for (char c : text)
        chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return chars;
}

std::string writtenText(const ScratchDir& dir, const ProgramSettings& settings, const char* name) {
    try {
        writeSettings(dir.file(name), settings);
    } catch (const Error& e) {
        fuzzFailure("settings that were read cannot be written", e.what());
    }
    return IniFile::load(dir.file(name)).text();
}

void checkIniRoundTrip(std::string_view bytes) {
    const std::string once = IniFile::parse(bytes).text();
    fuzzCheck(IniFile::parse(once).text() == once, "a written settings text reads back changed");
}

void checkInput(const uint8_t* data, std::size_t size) {
    static const ScratchDir dir("fuzz_settings.");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkIniRoundTrip(bytes);

    dir.put("in.ini", bytes);
    // Reading never fails: a value it cannot use gives the default.
    const ProgramSettings read = readSettings(dir.file("in.ini"));
    fuzzCheck(utf8Chars(read.font.Name) <= kMaxStringChars, "a font name past 255 characters");
    fuzzCheck(isValidUtf8(read.font.Name) || !isValidUtf8(bytes),
              "a valid file gives a font name cut inside a character", read.font.Name);

    const std::string first = writtenText(dir, read, "first.ini");
    const ProgramSettings again = readSettings(dir.file("first.ini"));
    const std::string second = writtenText(dir, again, "second.ini");
    fuzzCheck(first == second, "written settings read back to other settings",
              first + "\n---- written again as ----\n" + second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return runChecks(data, size, [&] { checkInput(data, size); });
}
