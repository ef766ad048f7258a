#pragma once
// The JSON form of a tree description, for reading and editing by hand:
// {"levels": [ {...}, ... ]}, one object per level keyed by the record's
// field names in stored order. The link field "Next" and the profile sums
// are left out: neither carries meaning outside the running program.
// An optional top-level "seed" (0..2^64-1, as `--seed` takes it) names the
// seed a description was judged with; a property file has no room for one.
//
// A description on disk is either a property file or this JSON form; the
// file name's extension says which.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/property_file.h"

namespace vimble::cli {

enum class TreeFileKind { Property, Json, Unknown };

// ".dat" and ".json", in any letter case; anything else is Unknown.
TreeFileKind treeFileKind(std::string_view path);

// The levels as JSON text, 2-space indented, each profile on one line, ending
// in a newline. Doubles are written in the shortest form that reads back to
// the same value. Throws Error naming the level and field when a double is a
// NaN or an infinity, which JSON cannot hold. A seed, when given, is written
// first, before the levels.
std::string levelsToJson(const LevelList& levels, std::optional<uint64_t> seed = std::nullopt);

// Reads the JSON form. Every field must be present with its type and range,
// and nothing else may be there (a misspelt field must not vanish silently).
// Throws Error, e.g. "level 2: field \"LengthCuts\": 300 is outside -128..127",
// or with the line and column of a syntax error; bytes of the text that are
// not UTF-8 are shown as \xNN. More than kMaxLevels levels are refused.
LevelList levelsFromJson(std::string_view text);

// The levels and the top-level seed, when the text has one.
struct JsonDescription {
    LevelList levels;
    std::optional<uint64_t> seed;
};
JsonDescription descriptionFromJson(std::string_view text);

// The largest JSON text taken: room for every level of the largest
// description in the form written here (8 KB a level at most) or in the
// form of pretty printers that put each number on a line of its own (about
// 19 KB). Larger files are refused before they are read, and no string or
// number in them may be longer than any description holds.
inline constexpr std::size_t kMaxJsonLevelBytes = 32 * 1024;
inline constexpr std::size_t kMaxJsonBytes = kMaxLevels * kMaxJsonLevelBytes;

// The same, from a file read in bounded chunks; errors name the file.
LevelList levelsFromJsonFile(const std::string& path);
JsonDescription descriptionFromJsonFile(const std::string& path);

struct LoadedTree {
    LevelList levels;
    // The built-in leaves and, when level 1 carries one, the user leaf.
    LeafShapes shapes;
    // Set when the levels loaded but level 1's user leaf block is unusable.
    std::optional<std::string> warning;
    // The JSON form's "seed"; never set for a property file.
    std::optional<uint64_t> seed;
};

// Reads a description of either kind (kind must not be Unknown). Errors name
// the file. A description of no levels, an empty property file or
// {"levels": []}, is refused as "'<path>': No properties set.": it cannot
// be grown, planted or stored as a property file.
LoadedTree loadTree(const std::string& path, TreeFileKind kind);

// Writes a description of either kind safely: on failure the target is left
// as it was. A property file of no levels is refused ("No properties set.").
// The seed goes only into the JSON form.
void saveTree(const std::string& path, TreeFileKind kind, const LevelList& levels,
              std::optional<uint64_t> seed = std::nullopt);

}  // namespace vimble::cli
