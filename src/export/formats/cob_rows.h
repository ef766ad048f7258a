#pragma once
// The text of the model file's list rows: vertices, texture vertices and the
// wood's faces, each line ending in a single line feed.

#include <cstddef>
#include <cstdint>

#include "export/formats/cob_real.h"
#include "export/formats/decimal_digits.h"
#include "export/formats/real_text_cache.h"
#include "export/mesh/block_pipeline.h"
#include "export/mesh/mesh_sink.h"

namespace vimble {

// "X Y Z" without a line ending.
inline constexpr std::size_t kVertexRowMaxChars = 3 * kCobRealMaxChars + 2;
char* formatVertexRow(const TPoint3D& p, char* out);

// The text of the rows, appended to a block: made on the formatting threads,
// one CobRowText per block.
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
    // Texts of recent texture coordinates, which repeat along the wood.
    RealTextCache tex_cache_;

    // The digits of the previous side face's second and third corners;
    // none at first (no corner is -2 or, one further, -1).
    int32_t last_b_ = -2;
    int32_t last_c_ = -2;
    PackedDigits last_b_digits_{};
    PackedDigits last_c_digits_{};
};

}  // namespace vimble
