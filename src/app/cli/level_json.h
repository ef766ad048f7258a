#pragma once
// The JSON form of a tree description, for reading and editing by hand:
// {"levels": [ {...}, ... ]}, one object per level keyed by the record's
// field names in stored order. The link field "Next" and the profile sums
// are left out: neither carries meaning outside the running program.
//
// A description on disk is either a property file or this JSON form; the
// file name's extension says which.

#include <optional>
#include <string>
#include <string_view>

#include "tree/level_list.h"

namespace vimble::cli {

enum class TreeFileKind { Property, Json, Unknown };

// ".dat" and ".json", in any letter case; anything else is Unknown.
TreeFileKind treeFileKind(std::string_view path);

// The levels as JSON text, 2-space indented, each profile on one line, ending
// in a newline. Doubles are written in the shortest form that reads back to
// the same value. Throws Error naming the level and field when a double is a
// NaN or an infinity, which JSON cannot hold.
std::string levelsToJson(const LevelList& levels);

// Reads the JSON form. Every field must be present with its type and range,
// and nothing else may be there (a misspelt field must not vanish silently).
// Throws Error, e.g. "level 2: field \"LengthCuts\": 300 is outside -128..127",
// or with the line and column of a syntax error.
LevelList levelsFromJson(std::string_view text);

struct LoadedTree {
    LevelList levels;
    // Set when the levels loaded but level 1's user leaf block is unusable.
    std::optional<std::string> warning;
};

// Reads a description of either kind (kind must not be Unknown). Errors name
// the file.
LoadedTree loadTree(const std::string& path, TreeFileKind kind);

// Writes a description of either kind safely: on failure the target is left
// as it was. A property file of no levels is refused ("No properties set.").
void saveTree(const std::string& path, TreeFileKind kind, const LevelList& levels);

}  // namespace vimble::cli
