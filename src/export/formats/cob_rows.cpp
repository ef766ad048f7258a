/*
 * Spells the rows of a text model, vertices, texture coordinates and faces, straight into an
 * output buffer. Each row method takes room for the longest row, writes through a moving pointer
 * and hands the end to advance(), so a row has to stay within that bound. Side faces also keep the
 * digits of two corners from one call to the next, which makes faces passed in ring order cheaper
 * to spell.
 */
#include "export/formats/cob_rows.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "export/formats/decimal_digits.h"

namespace vimble {

namespace {

// The longest corner, "<-2147483648,-2147483648> ".
constexpr std::size_t kCornerMaxChars = 26;
// A cap has at most 127 corners: the side count is an 8-bit field.
constexpr std::size_t kCapCornersMax = 127;

char* put(char* out, const char* text, std::size_t n) {
    std::memcpy(out, text, n);
    return out + n;
}

// For literals: N counts the terminating zero, which is left out of the text.
template <std::size_t N>
char* put(char* out, const char (&text)[N]) {
    return put(out, text, N - 1);
}

char* putInt(char* out, int32_t v) {
    return writeInteger(v, out);
}

}  // namespace

// Strictly left to right: formatCobReal may overwrite bytes past the end it returns, so each blank
// goes in after the number before it.
char* formatVertexRow(const TPoint3D& p, char* out) {
    out = formatCobReal(p.X, out);
    *out++ = ' ';
    out = formatCobReal(p.Y, out);
    *out++ = ' ';
    return formatCobReal(p.Z, out);
}

namespace {

// The longest row: a cap of 127 corners after its header line.
constexpr std::size_t kRowMaxChars =
    std::max(kVertexRowMaxChars + 1, 64 + kCapCornersMax * kCornerMaxChars);

}  // namespace

// A face header takes at most 29 characters, so the 64 set aside for it also cover the closing
// newline and what number writers store past their end.
char* CobRowText::room() {
    return out_.room(kRowMaxChars);
}

void CobRowText::vertex(const TPoint3D& p) {
    char* end = formatVertexRow(p, room());
    *end++ = '\n';
    advance(end);
}

void CobRowText::texVertex(double u, double v) {
    const auto spell = [](double x, char* to) { return formatCobReal(x, to); };
    char* end = tex_cache_.put(u, room(), spell);
    *end++ = ' ';
    end = tex_cache_.put(v, end, spell);
    *end++ = '\n';
    advance(end);
}

// Every corner gets texture index 0, and a blank follows the last one too: corners 7, 8, 9 end the
// row as "<7,0> <8,0> <9,0> ".
void CobRowText::capFace(std::span<const int32_t> corners) {
    assert(corners.size() <= kCapCornersMax);
    char* out = put(room(), "Face verts ");
    out = putInt(out, static_cast<int32_t>(corners.size()));
    out = put(out, " flags 0 mat 0\n");
    for (int32_t c : corners) {
        *out++ = '<';
        out = putInt(out, c);
        out = put(out, ",0> ");
    }
    *out++ = '\n';
    advance(out);
}

namespace {

char* putCorner(char* out, const PackedDigits& index) {
    // The texture index of a side corner is its vertex index.
    *out++ = '<';
    // All eight bytes are copied whatever the count; the surplus is overwritten by what follows,
    // as out moves on by the digits alone.
    std::memcpy(out, &index.word, 8);
    out += index.count;
    *out++ = ',';
    std::memcpy(out, &index.word, 8);
    out += index.count;
    *out++ = '>';
    return out;
}

}  // namespace

void CobRowText::sideFace(int32_t a, int32_t b, int32_t c, int32_t d) {
    assert(a >= 0 && b >= 0 && c >= 0 && d >= 0);
    char* out = put(room(), "Face verts 4 flags 0 mat 0\n");
    // After the face 4, 5, 9, 8 comes 5, 6, 10, 9: a and d reuse the digits of 5 and 9, while b
    // and c are stepped from them to 6 and 10.
    if (std::max({a, b, c, d}) < kPackedLimit) {
        // Neighbouring side faces share an edge: this face's first and last
        // corners are the previous face's second and third.
        const PackedDigits pa =
            a == last_b_ ? last_b_digits_ : packDigits(static_cast<uint32_t>(a));
        // Around a ring the second and third corners step by one.
        const PackedDigits pb = b == last_b_ + 1
                                    ? packNextDigits(last_b_digits_, static_cast<uint32_t>(b))
                                    : packDigits(static_cast<uint32_t>(b));
        const PackedDigits pc = c == last_c_ + 1
                                    ? packNextDigits(last_c_digits_, static_cast<uint32_t>(c))
                                    : packDigits(static_cast<uint32_t>(c));
        const PackedDigits pd =
            d == last_c_ ? last_c_digits_ : packDigits(static_cast<uint32_t>(d));
        out = putCorner(out, pa);
        *out++ = ' ';
        out = putCorner(out, pb);
        *out++ = ' ';
        out = putCorner(out, pc);
        *out++ = ' ';
        out = putCorner(out, pd);
        // Stored only now, since all four corners above read the previous face's values; number
        // and digits change together.
        last_b_ = b;
        last_b_digits_ = pb;
        last_c_ = c;
        last_c_digits_ = pc;
    } else {
        // One index at the limit sends the whole face here. The remembered corners are left alone
        // and still match their digits.
        const int32_t corners[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                *out++ = ' ';
            *out++ = '<';
            out = writeUnsignedLoose(static_cast<uint32_t>(corners[i]), out);
            *out++ = ',';
            out = writeUnsignedLoose(static_cast<uint32_t>(corners[i]), out);
            *out++ = '>';
        }
    }
    *out++ = '\n';
    advance(out);
}

// Vertex indices run on from `first` while texture indices restart at 0: first 40 with 3 points
// gives "<40,0> <41,1> <42,2> ".
void CobRowText::leafFace(int32_t first, int32_t points) {
    assert(points >= 0 && static_cast<std::size_t>(points) <= kCapCornersMax);
    char* out = put(room(), "Face verts ");
    out = putInt(out, points);
    out = put(out, " flags 0 mat 0\n");
    for (int32_t j = 0; j < points; ++j) {
        *out++ = '<';
        out = putInt(out, first + j);
        *out++ = ',';
        out = putInt(out, j);
        out = put(out, "> ");
    }
    *out++ = '\n';
    advance(out);
}

}  // namespace vimble
