#pragma once
// The property file (*.dat): a headerless run of 1523-byte level records in
// list order. Level 1's record may carry the user leaf.

#include <cstddef>
#include <optional>
#include <string>

#include "tree/leaf_shape.h"
#include "tree/level_list.h"

namespace vimble {

inline constexpr const char* kNoPropertiesSet = "No properties set.";

// The most levels a description can have: a segment's level is a 16-bit
// number. So no property file is larger than this, and no reader takes more.
inline constexpr int kMaxLevels = 32767;
inline constexpr std::size_t kMaxPropertyFileBytes = kMaxLevels * kLevelImageSize;

// "'<name>' is too large for a description: ...": the refusal of any input
// that cannot be a description for its size alone.
std::string tooLargeForADescription(const std::string& name, std::size_t limit_bytes);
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
// level 1 only after the last record. A file larger than
// kMaxPropertyFileBytes is refused before it is read, and a device or pipe
// is read no further than that.
LoadReport LoadProperties(const std::string& file_name, LevelList& levels, LeafShapes& shapes);

// Takes the user leaf from level 1's block, when there is one, into entry 9
// of `shapes`; a block of more than 7 points is reported and left alone.
LoadReport readUserLeaf(const LevelList& levels, LeafShapes& shapes);

// The same, reading from bytes already in memory (name is for messages).
LoadReport loadPropertyBytes(const std::string& bytes, const std::string& name, LevelList& levels,
                             LeafShapes& shapes);

std::string propertyBytes(const LevelList& levels);

}  // namespace vimble
