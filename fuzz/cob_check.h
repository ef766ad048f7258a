#pragma once
// A structural check of a written model file, strict enough that a file it
// passes is one a COB reader can load: the header and the END chunk, and in
// every polygon object the announced vertex, texture vertex and face counts
// with exactly that many rows, reals in the fixed six-decimal form, faces of
// at least one corner whose indexes point at rows that exist. (A face
// without corners is what a COB reader refuses: "Expected Face line".)

#include <string_view>

namespace vimble::fuzz {

// Aborts through fuzzFailure, quoting the line, when the file breaks a rule.
void checkCobModel(std::string_view text);

}  // namespace vimble::fuzz
