#pragma once
// The property file (*.dat): a headerless run of 1523-byte level records in
// list order. Level 1's record may carry the user leaf.

#include <optional>
#include <string>

#include "tree/leaf_shape.h"
#include "tree/level_list.h"

namespace vimble {

inline constexpr const char* kNoPropertiesSet = "No properties set.";
inline constexpr const char* kInvalidUserLeaf =
    "The file's user leaf is invalid (more than 7 points); the user leaf was left as it was.";

// Writes the list safely (temporary file, then rename). An empty list throws
// Error("No properties set.") and creates nothing.
void SaveProperties(const std::string& file_name, const LevelList& levels);

struct LoadReport {
    // Set when the levels loaded but the user leaf block was not usable.
    std::optional<std::string> warning;
};

// Replaces the level list with the file's levels (the caller discards the
// grown tree, which no longer matches). On a read error it throws Error,
// keeping the levels read completely so far. The user leaf is read from
// level 1 only after the last record.
LoadReport LoadProperties(const std::string& file_name, LevelList& levels, LeafShapes& shapes);

// The same, reading from bytes already in memory (name is for messages).
LoadReport loadPropertyBytes(const std::string& bytes, const std::string& name, LevelList& levels,
                             LeafShapes& shapes);

std::string propertyBytes(const LevelList& levels);

}  // namespace vimble
