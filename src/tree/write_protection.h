#pragma once
// Whether replacing a file would go against its write protection: a file the
// user made read-only (chmod a-w) is not replaced silently. The command line
// refuses unless told --force; the window asks.

#include <optional>
#include <string>
#include <vector>

namespace vimble {

// Whether `file` (links followed) is a plain file its permission bits do
// not let this user write. The superuser, whom the system lets write
// anything, counts a file without any write bit as protected. A file that
// does not exist is not.
bool isWriteProtected(const std::string& file);

// The first of `files` that is write-protected, if any.
std::optional<std::string> firstWriteProtected(const std::vector<std::string>& files);

}  // namespace vimble
