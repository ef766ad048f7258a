#pragma once
// Checks shared by the fuzz targets. A broken check prints what broke and
// aborts: libFuzzer reports that as a crash and saves the input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "tree/error.h"

namespace vimble::fuzz {

[[noreturn]] void fuzzFailure(std::string_view what, std::string_view detail = {});

// Runs the checks of one input. A long run can be told of faults already
// reported, so that it looks past them: VIMBLE_FUZZ_KNOWN holds check texts
// separated by '|', and a failed check named there only ends this input's
// checks. Its first input is saved as known-<hash> in VIMBLE_FUZZ_KNOWN_DIR
// when that is set. Returns what LLVMFuzzerTestOneInput returns: -1 keeps
// such an input out of the corpus.
int runChecks(const uint8_t* data, std::size_t size, const std::function<void()>& checks);

inline void fuzzCheck(bool ok, std::string_view what, std::string_view detail = {}) {
    if (!ok) [[unlikely]]
        fuzzFailure(what, detail);
}

bool isValidUtf8(std::string_view text);

// What the user reads of a failure must say something, on one line, in text
// a terminal or a message box can show.
void checkErrorText(const Error& error);

}  // namespace vimble::fuzz
