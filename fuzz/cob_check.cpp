/*
 * Reads the model text once from front to back through a single Lines cursor, so each check must
 * take exactly the lines of its own part before the next check runs. checkCobModel tests both ends
 * of the text, then looks for polygon objects and hands each to checkPolygonObject, which takes
 * counts and rows in file order. The vertex counts read on the way become the limits for the face
 * indexes. A broken rule ends the run at once, so nothing is returned or collected.
 */
#include "cob_check.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "fuzz_check.h"

namespace vimble::fuzz {

namespace {

constexpr std::string_view kHeader = "Caligari V00.01ALH";
constexpr std::string_view kEnd = "END  V1.00 Id 0 Parent 0 Size        0";

// Holds views into the caller's text, not copies, so that text must outlive the cursor.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool done() const { return text_.empty(); }
    std::string_view next() {
        fuzzCheck(!done(), "the model file ends early");
        // Without a newline find gives npos and the whole remainder is the line. A final newline
        // leaves the text empty, so no extra blank line follows it.
        const std::size_t eol = text_.find('\n');
        line_ = text_.substr(0, eol);
        text_.remove_prefix(eol == std::string_view::npos ? text_.size() : eol + 1);
        ++number_;
        return line_;
    }
    [[noreturn]] void fail(std::string_view what) const {
        fuzzFailure(what, "line " + std::to_string(number_) + ": " + std::string(line_));
    }

  private:
    std::string_view text_;
    std::string_view line_;
    int number_ = 0;
};

bool startsWith(std::string_view s, std::string_view prefix) {
    // substr cuts the length to what s has, so a string shorter than the prefix just compares
    // unequal.
    return s.substr(0, prefix.size()) == prefix;
}

// A count after a fixed label, e.g. "World Vertices 12".
int64_t countAfter(Lines& lines, std::string_view label) {
    const std::string_view line = lines.next();
    if (!startsWith(line, label))
        lines.fail("a count line is missing");
    int64_t count = -1;
    const char* end = line.data() + line.size();
    const auto res = std::from_chars(line.data() + label.size(), end, count);
    // Parsing must stop at the very end of the line, so "12x" and "12 " are refused.
    if (res.ec != std::errc() || res.ptr != end || count < 0)
        lines.fail("a count is not a number");
    return count;
}

// -?digits.dddddd
bool isCobReal(std::string_view s) {
    if (startsWith(s, "-"))
        s.remove_prefix(1);
    const std::size_t point = s.find('.');
    // In "0.500000" the point is at 1 and 8 - 1 - 1 = 6 decimals follow; ".500000" fails for want
    // of a digit before the point.
    if (point == 0 || point == std::string_view::npos || s.size() - point - 1 != 6)
        return false;
    // A second point is refused here as well, since only the first one is skipped.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i != point && (s[i] < '0' || s[i] > '9'))
            return false;
    return true;
}

// The blank-separated words of a line, without copying.
class Words {
  public:
    explicit Words(std::string_view line) : rest_(line) {}
    bool next(std::string_view& word) {
        while (!rest_.empty() && rest_.front() == ' ')
            rest_.remove_prefix(1);
        if (rest_.empty())
            return false;
        const std::size_t blank = rest_.find(' ');
        word = rest_.substr(0, blank);
        rest_.remove_prefix(blank == std::string_view::npos ? rest_.size() : blank);
        return true;
    }

  private:
    std::string_view rest_;
};

void checkRows(Lines& lines, int64_t count, std::size_t reals) {
    // A count far above the real rows cannot loop for long: next() fails once the text runs out.
    for (int64_t i = 0; i < count; ++i) {
        Words row(lines.next());
        std::size_t values = 0;
        for (std::string_view value; row.next(value); ++values)
            if (!isCobReal(value))
                lines.fail("a vertex value is not in the six-decimal form");
        if (values != reals)
            lines.fail("a vertex row has the wrong number of values");
    }
}

bool parseIndex(std::string_view text, int64_t& v) {
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, v);
    return res.ec == std::errc() && res.ptr == end && v >= 0;
}

bool indexBelow(std::string_view text, int64_t limit) {
    int64_t v = -1;
    // With a limit of 0 no index passes, so a face cannot refer to an empty vertex list.
    return parseIndex(text, v) && v < limit;
}

void checkFaces(Lines& lines, int64_t faces, int64_t vertices, int64_t tex_vertices) {
    constexpr std::string_view kFaceHead = "Face verts ";
    constexpr std::string_view kFaceTail = " flags 0 mat 0";
    for (int64_t f = 0; f < faces; ++f) {
        const std::string_view head = lines.next();
        // The length test keeps head and tail from sharing characters and the subtraction below
        // from wrapping round. "Face verts 3 flags 0 mat 0" has 26 characters, less 11 and 14,
        // which leaves "3".
        if (!startsWith(head, kFaceHead) || head.size() < kFaceHead.size() + kFaceTail.size() ||
            head.substr(head.size() - kFaceTail.size()) != kFaceTail)
            lines.fail("a face header is malformed");
        int64_t announced = 0;
        if (!parseIndex(
                head.substr(kFaceHead.size(), head.size() - kFaceHead.size() - kFaceTail.size()),
                announced) ||
            announced == 0)
            lines.fail("a face has no corners");
        Words corners(lines.next());
        int64_t count = 0;
        for (std::string_view corner; corners.next(corner); ++count) {
            // In "<12,7>" the comma is at 3: two characters from 1 give the vertex "12", and 6 - 3
            // - 2 = 1 character from 4 gives the texture vertex "7".
            const std::size_t comma = corner.find(',');
            if (corner.size() < 5 || corner.front() != '<' || corner.back() != '>' ||
                comma == std::string_view::npos ||
                !indexBelow(corner.substr(1, comma - 1), vertices) ||
                !indexBelow(corner.substr(comma + 1, corner.size() - comma - 2), tex_vertices))
                lines.fail("a face corner points at no vertex");
        }
        if (count != announced)
            lines.fail("a face has another number of corners than announced");
    }
}

void checkPolygonObject(Lines& lines) {
    const std::string_view name = lines.next();
    if (name != "Name Wood" && name != "Name Leaf")
        lines.fail("an unknown polygon object");
    // The fixed frame: centre, axes and transform.
    for (int i = 0; i < 9; ++i)
        lines.next();
    // An object may be empty (a tree whose leaf numbers come to less than
    // one leaf has a Leaf object without any); readers take that.
    const int64_t vertices = countAfter(lines, "World Vertices ");
    // One row too many makes the next label fail; one too few makes that label be read as a row
    // and fail there.
    checkRows(lines, vertices, 3);
    const int64_t tex_vertices = countAfter(lines, "Texture Vertices ");
    checkRows(lines, tex_vertices, 2);
    const int64_t faces = countAfter(lines, "Faces ");
    checkFaces(lines, faces, vertices, tex_vertices);
}

}  // namespace

void checkCobModel(std::string_view text) {
    fuzzCheck(startsWith(text, kHeader), "the model file does not start with the COB header");
    // The text must stop right after the END line, without a newline.
    fuzzCheck(text.size() >= kEnd.size() && text.substr(text.size() - kEnd.size()) == kEnd,
              "the model file does not end with the END chunk");
    Lines lines(text);
    lines.next();
    int objects = 0;
    while (!lines.done()) {
        // Lines outside polygon objects, the END line among them, are passed over unchecked.
        const std::string_view line = lines.next();
        if (startsWith(line, "PolH ")) {
            checkPolygonObject(lines);
            ++objects;
        }
    }
    fuzzCheck(objects >= 1, "the model file has no polygon object");
}

}  // namespace vimble::fuzz
