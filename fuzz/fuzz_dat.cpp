// The property file reader. Any bytes either load or fail with an error the
// user can read. What loads is written back to bytes that load to the same
// levels and the same user leaf, and its JSON form reads back to the same
// levels: `vimble convert` must be able to undo itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/cli/level_json.h"
#include "description_forms.h"
#include "fuzz_check.h"
#include "tree/error.h"
#include "tree/level.h"
#include "tree/property_file.h"

using namespace vimble;
using namespace vimble::fuzz;

namespace {

void checkJsonRoundTrip(const LevelList& levels) {
    std::string json;
    try {
        json = cli::levelsToJson(levels);
    } catch (const Error& e) {
        // A real that JSON cannot hold (NaN, an infinity).
        checkErrorText(e);
        return;
    }
    const LevelList back = mustReadJson(json, "the JSON form of a loaded file does not read back");
    fuzzCheck(imageWithoutSums(back) == imageWithoutSums(levels),
              "the JSON form of a loaded file reads back to other levels");
}

void checkInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    LoadedProperties first;
    try {
        first = loadProperties(bytes);
    } catch (const Error& e) {
        checkErrorText(e);
        return;
    }
    if (first.report.warning)
        checkErrorText(Error(*first.report.warning));
    fuzzCheck(static_cast<std::size_t>(first.levels.CountLevels()) * kLevelImageSize == size,
              "a file loaded without using all of its bytes");

    const std::string written = propertyBytes(first.levels);
    const LoadedProperties second =
        mustLoadProperties(written, "the bytes of loaded levels do not load");
    fuzzCheck(propertyBytes(second.levels) == written, "loaded levels do not write back the same");
    fuzzCheck(second.shapes == first.shapes, "written levels give another user leaf");
    fuzzCheck(second.report.warning == first.report.warning, "written levels warn differently");

    checkJsonRoundTrip(first.levels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return runChecks(data, size, [&] { checkInput(data, size); });
}
