/*
 * Turns a level list into a run of fixed-size records and back, and saves or loads that run as a
 * file. Both directions hold the full byte string in memory. Loading empties the list first,
 * appends the complete records in order, and takes the user leaf from the first level only when no
 * partial record follows.
 */
#include "tree/property_file.h"

#include "tree/bounded_read.h"
#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble {

std::string tooLargeForADescription(const std::string& name, std::size_t limit_bytes) {
    return "'" + name + "' is too large for a description: more than " +
           std::to_string(limit_bytes) + " bytes (a description has at most " +
           std::to_string(kMaxLevels) + " levels)";
}

std::string propertyBytes(const LevelList& levels) {
    // Sized once up front, so the loop must visit exactly CountLevels() levels.
    std::string bytes(kLevelImageSize * static_cast<std::size_t>(levels.CountLevels()), '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    for (const TLevel& level : levels) {
        writeLevelImage(level, std::span<uint8_t, kLevelImageSize>(out, kLevelImageSize));
        out += kLevelImageSize;
    }
    return bytes;
}

void SaveProperties(const std::string& file_name, const LevelList& levels) {
    // Checked before the writer exists, since constructing it already creates a temporary file.
    if (levels.empty())
        throw Error(kNoPropertiesSet);
    // The user's work: on the disk before it replaces the old version.
    SafeFileWriter file(file_name, FileSync::kToDisk);
    file.write(propertyBytes(levels));
    // Without this call the writer's destructor drops the temporary and the old file stays.
    file.commit();
}

LoadReport loadPropertyBytes(const std::string& bytes, const std::string& name, LevelList& levels,
                             LeafShapes& shapes) {
    // Cleared before the size check, so a refused input leaves an empty list.
    levels.ClearLevels();
    if (bytes.size() > kMaxPropertyFileBytes)
        throw Error(tooLargeForADescription(name, kMaxPropertyFileBytes));
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    // Rounds down: 3100 bytes give 2 records, and the 54 left over raise the error below, naming
    // level 3. Zero bytes load as an empty list without an error.
    const std::size_t whole = bytes.size() / kLevelImageSize;
    for (std::size_t i = 0; i < whole; ++i) {
        TLevel level = readLevelImage(
            std::span<const uint8_t, kLevelImageSize>(in + i * kLevelImageSize, kLevelImageSize));
        level.Next = LinkSlot{};
        levels.append(level);
    }
    if (bytes.size() % kLevelImageSize != 0) {
        // The complete records stay loaded; the user leaf is only read after
        // the last record, so it is left alone.
        throw Error("'" + name + "' ends inside the record of level " + std::to_string(whole + 1) +
                    " (" + std::to_string(bytes.size()) + " bytes is not a whole number of " +
                    std::to_string(kLevelImageSize) + "-byte levels)");
    }
    return readUserLeaf(levels, shapes);
}

LoadReport readUserLeaf(const LevelList& levels, LeafShapes& shapes) {
    LoadReport report;
    // The emptiness test must come first, as levels[0] needs a level. A bad block only sets the
    // warning, so the loaded levels stay.
    if (!levels.empty() && hasUserLeafBlock(levels[0]) &&
        !readUserLeafBlock(levels[0], shapes[kUserLeaf]))
        report.warning = kInvalidUserLeaf;
    return report;
}

LoadReport LoadProperties(const std::string& file_name, LevelList& levels, LeafShapes& shapes) {
    // Needed although loadPropertyBytes clears too: the file is read before that call starts, and
    // a failed read would otherwise leave the old levels.
    levels.ClearLevels();
    return loadPropertyBytes(
        readFileAtMost(file_name, kMaxPropertyFileBytes,
                       tooLargeForADescription(file_name, kMaxPropertyFileBytes)),
        file_name, levels, shapes);
}

}  // namespace vimble
