/*
 * Moves level descriptions between property bytes, JSON and LevelList for the fuzz checks, where
 * the "must" forms turn an Error into a fuzz failure under the caller's label.
 */
#include "description_forms.h"

#include <type_traits>

#include "app/cli/level_json.h"
#include "fuzz_check.h"
#include "tree/error.h"

namespace vimble::fuzz {

LoadedProperties loadProperties(const std::string& bytes) {
    LoadedProperties loaded;
    InitLeafShapes(loaded.shapes);
    loaded.report = loadPropertyBytes(bytes, "fuzz.dat", loaded.levels, loaded.shapes);
    return loaded;
}

LoadedProperties mustLoadProperties(const std::string& bytes, const char* what) {
    // Catches Error alone; another exception type passes through to the caller.
    try {
        return loadProperties(bytes);
    } catch (const Error& e) {
        fuzzFailure(what, e.what());
    }
}

std::string mustWriteJson(const LevelList& levels, const char* what) {
    try {
        return cli::levelsToJson(levels);
    } catch (const Error& e) {
        fuzzFailure(what, e.what());
    }
}

LevelList mustReadJson(const std::string& json, const char* what) {
    try {
        return cli::levelsFromJson(json);
    } catch (const Error& e) {
        fuzzFailure(what, e.what());
    }
}

std::string imageWithoutSums(const LevelList& levels) {
    LevelList cleared;
    // Each level is taken by value, so clearing sums leaves the caller's list as it was.
    for (TLevel level : levels) {
        visitLevelFields(level, [](const char*, auto& field) {
            // field is a reference, so without decay_t the type would never equal TProfile and no
            // sum would be cleared.
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, TProfile>)
                field.sum = 0;
        });
        cleared.append(level);
    }
    return propertyBytes(cleared);
}

}  // namespace vimble::fuzz
