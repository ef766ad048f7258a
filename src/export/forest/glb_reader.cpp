/*
 * Reads a glb file in two steps: the constructor checks the header, parses the JSON and notes
 * where the binary chunk lies, and read and copyTo fetch ranges of that chunk later. Each fetch
 * opens the file anew by its path, so the file has to stay in place and unchanged as long as the
 * reader is used.
 */
#include "export/forest/glb_reader.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>

#include "tree/error.h"

namespace vimble::forest {

namespace {

constexpr uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr uint32_t kChunkJson = 0x4E4F534A;
constexpr uint32_t kChunkBin = 0x004E4942;
constexpr std::size_t kCopyPiece = 1 << 20;

// The bytes 1, 2, 0, 0 give 0x201, or 513. Each byte is widened to uint32_t first, as shifting a
// promoted int by 24 could reach its sign bit.
uint32_t littleEndianWord(const unsigned char* b) {
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

}  // namespace

GlbReader::GlbReader(const std::string& path) : path_(path) {
    const File file = openAt(0);
    // 12 bytes of file header and the 8 bytes that head the first chunk.
    std::array<unsigned char, 20> head{};
    if (std::fread(head.data(), 1, head.size(), file.get()) != head.size())
        fail("it is shorter than a glb header");
    const uint32_t total = littleEndianWord(&head[8]);
    const uint32_t json_bytes = littleEndianWord(&head[12]);
    if (littleEndianWord(&head[0]) != kGlbMagic || littleEndianWord(&head[4]) != 2)
        fail("it is not a glb file of glTF 2.0");
    // total < 20 is tested before the subtraction, which would otherwise wrap to a huge number.
    // This also bounds the memory taken for the JSON by the stated file size.
    if (littleEndianWord(&head[16]) != kChunkJson || total < 20 || json_bytes > total - 20)
        fail("its first chunk is not its JSON");
    std::string json(json_bytes, '\0');
    if (std::fread(json.data(), 1, json.size(), file.get()) != json.size())
        fail("it ends inside its JSON");
    try {
        json_ = Json::parse(json);
    } catch (const Json::parse_error& e) {
        fail(std::string("its JSON is not valid: ") + e.what());
    }
    // Summed in 64 bits, as the 32-bit lengths could overflow.
    const uint64_t after_json = 20 + uint64_t{json_bytes};
    // The binary chunk is optional: with 100 bytes of JSON and a total of 120, no room is left for
    // a chunk header and the block is skipped.
    if (after_json + 8 <= total) {
        std::array<unsigned char, 8> chunk{};
        if (std::fread(chunk.data(), 1, chunk.size(), file.get()) != chunk.size())
            fail("it ends inside a chunk header");
        bin_bytes_ = littleEndianWord(&chunk[0]);
        if (littleEndianWord(&chunk[4]) != kChunkBin || after_json + 8 + bin_bytes_ > total)
            fail("its second chunk is not a binary chunk inside the file");
        bin_start_ = after_json + 8;
    }
}

void GlbReader::fail(const std::string& why) const {
    throw Error("Cannot read '" + path_ + "': " + why);
}

// Offsets count from bin_start_, which the constructor sets last, so that its own openAt(0) starts
// at the head of the file.
GlbReader::File GlbReader::openAt(uint64_t offset) const {
    File file(std::fopen(path_.c_str(), "rb"));
    if (!file)
        throw Error("Cannot open '" + path_ + "': " + systemErrorText(errno));
    if (::fseeko(file.get(), static_cast<off_t>(bin_start_ + offset), SEEK_SET) != 0)
        fail(systemErrorText(errno));
    return file;
}

// The range must lie inside the chunk, which is only asserted. The whole range is held in memory;
// copyTo suits large ones better.
std::string GlbReader::read(uint64_t offset, uint64_t length) const {
    assert(offset <= bin_bytes_ && length <= bin_bytes_ - offset);
    const File file = openAt(offset);
    std::string bytes(length, '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        fail("it ends inside its binary chunk");
    return bytes;
}

void GlbReader::copyTo(SafeFileWriter& out, uint64_t offset, uint64_t length) const {
    assert(offset <= bin_bytes_ && length <= bin_bytes_ - offset);
    const File file = openAt(offset);
    // At most 1 MiB is held at a time: a range of 2.5 MiB goes in pieces of 1, 1 and 0.5. For an
    // empty range the loop does not run.
    std::string piece(std::min<uint64_t>(length, kCopyPiece), '\0');
    while (length > 0) {
        const std::size_t n = std::min<uint64_t>(length, piece.size());
        if (std::fread(piece.data(), 1, n, file.get()) != n)
            fail("it ends inside its binary chunk");
        out.write(piece.data(), n);
        length -= n;
    }
}

}  // namespace vimble::forest
