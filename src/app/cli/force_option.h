#pragma once
// `--force` of the commands that replace files: a file the user has made
// write-protected is replaced only when it is given. Without it the command
// stops before any work, naming the file, and the disk stays as it was.

#include <string>
#include <vector>

#include "app/cli/command_line.h"

namespace vimble::cli {

inline constexpr const char* kForceOption = "--force";

// Throws Error("'a.cob' is write-protected; plant with --force to replace
// it") for the first of `files` that is write-protected, unless `line` has
// --force.
void refuseWriteProtected(const CommandSyntax& syntax, const CommandLine& line,
                          const std::vector<std::string>& files);

}  // namespace vimble::cli
