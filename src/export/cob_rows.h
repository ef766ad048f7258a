#pragma once
// The text of the model file's list rows: vertices, texture vertices and the
// wood's faces, each line ending in a single line feed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/block_pipeline.h"
#include "export/cob_real.h"
#include "export/decimal_digits.h"
#include "export/mesh_sink.h"
#include "tree/safe_file.h"

namespace vimble {

// "X Y Z" without a line ending.
inline constexpr std::size_t kVertexRowMaxChars = 3 * kCobRealMaxChars + 2;
char* formatVertexRow(const TPoint3D& p, char* out);

// The text of the rows, appended to a block: the part of the writer that
// runs on the formatting threads.
class CobRowText final : public VertexSink, public TexVertexSink, public FaceSink {
  public:
    explicit CobRowText(ByteBlock& out) : out_(out) {}
    CobRowText(const CobRowText&) = delete;
    CobRowText& operator=(const CobRowText&) = delete;

    void vertex(const TPoint3D& p) override;
    void texVertex(double u, double v) override;
    // "Face verts <n> flags 0 mat 0", then "<i,0> " per corner; a cap
    // without corners leaves its corner line empty.
    void capFace(std::span<const int32_t> corners) override;
    // "Face verts 4 flags 0 mat 0", then "<a,a> <b,b> <c,c> <d,d>".
    void sideFace(int32_t a, int32_t b, int32_t c, int32_t d) override;
    // A leaf: "Face verts <n> flags 0 mat 0", then "<first + j,j> " for
    // j = 0 .. n - 1.
    void leafFace(int32_t first, int32_t points);

  private:
    // A place for one row of up to kRowMaxChars characters.
    char* room();
    void advance(char* row_end) { out_.endAt(row_end); }

    ByteBlock& out_;
    // Texts of recent texture coordinates: U repeats around every ring of a
    // branch and V is the same all around a ring, so most are found here.
    struct CachedReal {
        uint64_t bits = ~uint64_t{0};  // a NaN, which is never stored
        std::size_t size = 0;
        char text[16];
    };
    char* cachedReal(double x, char* out);
    std::array<CachedReal, 256> tex_cache_{};

    // The digits of the previous side face's second and third corners.
    int32_t last_b_ = -1;
    int32_t last_c_ = -1;
    PackedDigits last_b_digits_{};
    PackedDigits last_c_digits_{};
};

// Writes the wood lists into the model file as they are computed. Rows are
// gathered in blocks of fixed size; the blocks are spelled out on several
// threads and reach the file in large writes, in the order of the rows.
class CobRowWriter final : public VertexSink, public TexVertexSink, public FaceSink {
  public:
    explicit CobRowWriter(SafeFileWriter& file);
    // Rows not flushed are dropped: only an export that is failing ends so.
    ~CobRowWriter();
    CobRowWriter(const CobRowWriter&) = delete;
    CobRowWriter& operator=(const CobRowWriter&) = delete;

    void vertex(const TPoint3D& p) override;
    void texVertex(double u, double v) override;
    void capFace(std::span<const int32_t> corners) override;
    void sideFace(int32_t a, int32_t b, int32_t c, int32_t d) override;
    void leafFace(int32_t first, int32_t points);

    // Hands the gathered rows to the file and waits until they are written.
    // Call it after each list, before anything else is written into the
    // file.
    void flush();

  private:
    // The rows of one block as they came: a kind per row, and the numbers.
    struct Block {
        enum Kind : uint8_t { kVertex, kTex, kCap, kSide, kLeaf };
        std::vector<Kind> kinds;
        std::vector<double> reals;
        std::vector<int32_t> ints;  // a cap's count, then its corners
        void replay(CobRowText& text) const;
    };
    void rowAdded();
    void submit();

    BlockPipeline pipeline_;
    Block block_;
};

}  // namespace vimble
