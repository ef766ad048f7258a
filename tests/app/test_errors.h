#pragma once
// How the tests look at failures: the text of the Error an action throws, and
// the one line a failing run of the program writes.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/run_vimble.h"
#include "tree/error.h"

namespace vimble::testing {

// The text of the vimble::Error that `action` throws, or "(no error)".
inline std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

// A failed run: the exit status, and one line on stderr beginning with `start`.
inline void expectFailureLine(const RunResult& r, int status, const std::string& start) {
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
    EXPECT_EQ(r.errLines().size(), 1u) << r.err;
}

}  // namespace vimble::testing
