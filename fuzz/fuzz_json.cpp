// The JSON description reader. Any text either reads or fails with an error
// the user can read. What reads is written as JSON again, reads back to the
// same levels, and writes the same text a second time; its property file
// loads to the same levels.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/cli/level_json.h"
#include "description_forms.h"
#include "fuzz_check.h"
#include "tree/error.h"
#include "tree/property_file.h"

using namespace vimble;
using namespace vimble::fuzz;

namespace {

void checkInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LevelList levels;
    try {
        levels = cli::levelsFromJson(text);
    } catch (const Error& e) {
        checkErrorText(e);
        return;
    }
    const std::string json =
        mustWriteJson(levels, "a JSON description that reads cannot be written");
    const LevelList back = mustReadJson(json, "a written JSON description does not read back");
    fuzzCheck(imageWithoutSums(back) == imageWithoutSums(levels),
              "a written JSON description reads back to other levels");
    fuzzCheck(mustWriteJson(back, "a JSON description read back cannot be written") == json,
              "a JSON description is written differently the second time");

    const LoadedProperties loaded = mustLoadProperties(
        propertyBytes(levels), "the property file of a JSON description does not load");
    fuzzCheck(imageWithoutSums(loaded.levels) == imageWithoutSums(levels),
              "the property file of a JSON description loads to other levels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return runChecks(data, size, [&] { checkInput(data, size); });
}
