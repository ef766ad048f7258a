/*
 * Supplies the fixed text and the leaf object of the COB model, while the wood's own rows are
 * added by the exporter between these pieces. The header, count, wood tail and end functions
 * append to a block that the caller submits, so the order of calls is the order in the file. The
 * leaf object instead drives the pipeline itself: its head, the spooled vertex rows, texture
 * vertices, faces made in parallel jobs, then its tail.
 */
#include "export/formats/cob_writer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <string>

#include "export/formats/cob_real.h"
#include "export/formats/cob_rows.h"
#include "export/formats/decimal_digits.h"
#include "tree/error.h"
#include "tree/leaf_shape.h"
#include "tree/numeric.h"

namespace vimble {

namespace {

constexpr std::string_view kFileHeader = "Caligari V00.01ALH             \n";

// The Id in the first line is the Parent of the Unit chunk here, of kWoodInGroup and of kLeafHead,
// so it can only change in all of them together.
constexpr std::string_view kGroup =
    "Grou V0.01 Id 2040352 Parent 0 Size 00000107\n"
    "Name Tree\n"
    "center 0 0 1\n"
    "x axis 1 0 0\n"
    "y axis 0 1 0\n"
    "z axis 0 0 1\n"
    "Transform\n"
    "1 0 0 0\n"
    "0 1 0 0\n"
    "0 0 1 0\n"
    "0 0 0 1\n"
    "Unit V0.01 Id 2040353 Parent 2040352 Size 00000009\n"
    "Units 2\n";

constexpr std::string_view kWoodInGroup = "PolH V0.02 Id 1906584 Parent 2040352 Size -1\n";
// Parent 0, because without leaves no group is written that the wood could belong to.
constexpr std::string_view kWoodAlone = "PolH V0.02 Id 1906584 Parent 0 Size -1\n";

// Both polygon objects are lifted by 1 along Z; the group is not.
constexpr std::string_view kPolygonFrame =
    "center 0 0 1\n"
    "x axis 1 0 0\n"
    "y axis 0 1 0\n"
    "z axis 0 0 1\n"
    "Transform\n"
    "1 0 0 0\n"
    "0 1 0 0\n"
    "0 0 1 1\n"
    "0 0 0 1\n";

// Its Parent numbers match the Id that both wood heads share, so one tail serves either case.
constexpr std::string_view kWoodTail =
    "Unit V0.01 Id 1906585 Parent 1906584 Size 00000009\n"
    "Units 5\n"
    "Mat1 V0.05 Id 1906068 Parent 1906584 Size 00000109\n"
    "mat# 0\n"
    "shader: phong  facet: auto32\n"
    "rgb 0.8235294,0.8235294,0.8235294\n"
    "alpha 1  ka 0.1  ks 0.1  exp 0  ior 1\n";

constexpr std::string_view kLeafHead =
    "PolH V0.02 Id 0441499 Parent 2040352 Size -1\n"
    "Name Leaf\n";

constexpr std::string_view kLeafTail =
    "Unit V0.01 Id 1906786 Parent 0441499 Size 00000009\n"
    "Units 5\n"
    "Mat1 V0.05 Id 1906783 Parent 0441499 Size 00000115\n"
    "mat# 0\n"
    "shader: phong  facet: auto32\n"
    "rgb 0.3647059,0.7411765,0.3098039\n"
    "alpha 1  ka 0.1  ks 0.1  exp 0.04  ior 1.48\n";

constexpr std::string_view kEnd = "END  V1.00 Id 0 Parent 0 Size        0";

}  // namespace

void WriteCobHeader(ByteBlock& out, bool hasLeaves) {
    out.append(kFileHeader);
    if (hasLeaves) {
        out.append(kGroup);
        out.append(kWoodInGroup);
    } else {
        out.append(kWoodAlone);
    }
    out.append("Name Wood\n");
    out.append(kPolygonFrame);
}

void WriteCobCount(ByteBlock& out, std::string_view label, int32_t count) {
    out.append(label);
    char text[kIntegerMaxChars];
    // writeInteger returns the end of the digits and adds no terminator, so the length is the
    // pointer difference.
    out.append(text, static_cast<std::size_t>(writeInteger(count, text) - text));
    out.append("\n");
}

void WriteCobWoodTail(ByteBlock& out) {
    out.append(kWoodTail);
}

namespace {

// Leaf faces spelled by one job.
constexpr int64_t kLeafFacesPerBlock = 1 << 12;

}  // namespace

void WriteCobLeafObject(BlockPipeline& pipeline, LeafSpool& spool, int m, int64_t leafTotal) {
    assert(m >= 0 && m < kLeafSlots && leafTotal >= 0);
    const int32_t points = m + 1;
    const int64_t wide_vertices = points * leafTotal;
    // Tested in 64 bits before anything is narrowed. As points is at least 1, passing also bounds
    // leafTotal, which the 32-bit casts and corner indices below depend on.
    if (wide_vertices > std::numeric_limits<int32_t>::max())
        throw Error("Too many leaves for a COB file: " + std::to_string(wide_vertices) +
                    " leaf vertices, more than the 2147483647 its vertex indices can number");
    const auto vertices = static_cast<int32_t>(wide_vertices);
    ByteBlock text;
    text.append(kLeafHead);
    text.append(kPolygonFrame);
    WriteCobCount(text, "World Vertices ", vertices);
    pipeline.submitBytes(text);
    // The spool's last rows come with the wood's last vertex blocks.
    pipeline.drain();
    spool.copyTo(pipeline);

    // One texture vertex per outline point, shared by all leaves: the angle
    // j / (m + 1) in radians, not a fraction of a turn.
    WriteCobCount(text, "Texture Vertices ", points);
    for (int j = 0; j < points; ++j) {
        // With m = 3 there are 4 points, and j = 1 gives the angle 0.25.
        const double angle = static_cast<double>(j) / points;
        // Room for the whole row is taken at once: two reals, the space and the line feed.
        char* end = formatCobReal(std::cos(angle), text.room(2 * kCobRealMaxChars + 2));
        *end++ = ' ';
        end = formatCobReal(std::sin(angle), end);
        *end++ = '\n';
        text.endAt(end);
    }
    WriteCobCount(text, "Faces ", static_cast<int32_t>(leafTotal));
    pipeline.submitBytes(text);
    for (int64_t first = 0; first < leafTotal; first += kLeafFacesPerBlock) {
        // The last job may be shorter: 5000 leaves give the ranges 0 to 4096 and 4096 to 5000, the
        // end excluded.
        const auto end = static_cast<int32_t>(std::min(first + kLeafFacesPerBlock, leafTotal));
        // The numbers are captured by value, since a job may run after the loop has moved on. Leaf
        // q owns the vertices from q * points: with 4 points, leaf 2 uses 8 to 11.
        pipeline.submit([q0 = static_cast<int32_t>(first), end, points](ByteBlock& out) {
            CobRowText rows(out);
            for (int32_t q = q0; q < end; ++q)
                rows.leafFace(q * points, points);
        });
    }
    text.append(kLeafTail);
    pipeline.submitBytes(text);
}

void WriteCobEnd(ByteBlock& out) {
    out.append(kEnd);
}

}  // namespace vimble
