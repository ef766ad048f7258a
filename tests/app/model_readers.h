#pragma once
// The readers the tests check planted models with: assimp for every format
// and the Khronos glTF-Validator (on node) for .glb files, both installed by
// `make deps`. A test whose reader is missing skips, saying which; when the
// run asks for every reader (VIMBLE_REQUIRE_TOOLS=1, which ctest sets, so
// `make test` does), it fails instead, as a check that skips unseen
// catches nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vimble::testing {

inline bool readersRequired() {
    const char* value = std::getenv("VIMBLE_REQUIRE_TOOLS");
    return value && std::string(value) == "1";
}

inline bool commandFound(const std::string& name) {
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

// Where the validator and its script are installed.
inline std::string toolsFolder() {
    return std::string(VIMBLE_TEST_DATA) + "/../tools";
}

// Why assimp cannot be run, or nothing when it can.
inline std::optional<std::string> assimpMissing() {
    if (!commandFound("assimp"))
        return "assimp is not installed (make deps installs it)";
    return std::nullopt;
}

// Why the glTF-Validator cannot be run, or nothing when it can.
inline std::optional<std::string> gltfValidatorMissing() {
    if (!commandFound("node"))
        return "node is not installed (make deps installs it)";
    if (!std::filesystem::exists(toolsFolder() + "/node_modules/gltf-validator"))
        return "gltf-validator is not installed in tests/tools (make deps installs it)";
    return std::nullopt;
}

// Why three.js cannot be run, or nothing when it can.
inline std::optional<std::string> threeJsMissing() {
    if (!commandFound("node"))
        return "node is not installed (make deps installs it)";
    if (!std::filesystem::exists(toolsFolder() + "/node_modules/three"))
        return "three is not installed in tests/tools (make deps installs it)";
    return std::nullopt;
}

}  // namespace vimble::testing

// Skips the test, or fails it when every reader is required, for a reader
// that is missing (`reason`, as assimpMissing() gives it).
#define VIMBLE_NEED_READER(missing)                                                      \
    do {                                                                                 \
        if (const std::optional<std::string> vimble_reader_missing = (missing)) {        \
            if (::vimble::testing::readersRequired())                                    \
                FAIL() << *vimble_reader_missing << "; VIMBLE_REQUIRE_TOOLS=1 needs it"; \
            GTEST_SKIP() << *vimble_reader_missing;                                      \
        }                                                                                \
    } while (false)
