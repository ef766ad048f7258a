#include "export/model_size.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <string>

#include "export/formats/decimal_digits.h"
#include "export/mesh/branch_walk.h"
#include "export/mesh/leaf_placement.h"

namespace vimble {

namespace {

// The fixed lines of a model without leaves: the header, the Wood object's
// frame, units and material, and the END chunk (431 bytes and its counts).
constexpr double kFixedCobBytes = 440;
// What leaves add in fixed lines: the group, the Leaf object's frame, units
// and material.
constexpr double kFixedLeafBytes = 620;
// A count line such as "World Vertices 12345".
constexpr double kCountLineBytes = 22;
// A texture row: two numbers of [0, 1] with six decimals, a blank, a line feed.
constexpr double kTexRowBytes = 18;
// "Face verts 4 flags 0 mat 0" and its line feed.
constexpr double kSideHeaderBytes = 27;

double digits(int64_t v) {
    return decimalLength(static_cast<uint64_t>(v < 0 ? 0 : v));
}

// Characters of one coordinate of corners that lie within r of c: the
// integer digits of the largest, the point and six decimals, and a sign for
// the share of them that is negative.
double coordinateWidth(double c, double r) {
    const double magnitude = std::fabs(c) + r;
    const double integer_digits =
        std::isfinite(magnitude) && magnitude >= 10 ? std::floor(std::log10(magnitude)) + 1 : 1;
    const double sign = c - r >= 0 ? 0 : c + r <= 0 ? 1 : 0.5;
    return sign + integer_digits + 7;
}

// "X Y Z" and a line feed.
double vertexRowWidth(const TPoint3D& c, double r) {
    return coordinateWidth(c.X, r) + coordinateWidth(c.Y, r) + coordinateWidth(c.Z, r) + 3;
}

// "Face verts <n> flags 0 mat 0", then "<i,0> " for each corner i from
// `first`, then the line feed.
double capBytes(int sides, int64_t first) {
    return 26 + digits(sides) + sides * (5 + digits(first + sides)) + 1;
}

// The leaves a branch gets: its share of its level's LeafNumber, as the
// leaf step spreads them. A level whose step cannot be formed has none here;
// the export itself stops on it with its own message.
int64_t branchLeaves(double branch_length, const TLevel& level) {
    if (level.LeafNumber <= 0 || level.Length == 0 || !std::isfinite(level.Length))
        return 0;
    const double due = level.LeafNumber * branch_length / level.Length;
    if (!(due > 0))
        return 0;
    return static_cast<int64_t>(std::fmin(std::floor(due), 32767));
}

}  // namespace

ModelSizeEstimate estimateModelSize(const SegmentList& segments, const LevelList& levels,
                                    const LeafShapes& shapes) {
    assert(!levels.empty());
    ModelSizeEstimate e;
    const int type = levels[0].LeafType;
    if (TreeHasLeaves(levels) && type >= 0 && type < kLeafTypeCount &&
        shapes[static_cast<std::size_t>(type)].LastPoint < kLeafSlots)
        e.leaf_points = shapes[static_cast<std::size_t>(type)].LastPoint + 1;

    double bytes = kFixedCobBytes + 3 * kCountLineBytes;
    double leaf_row_bytes = 0;
    const TLevel* level = nullptr;
    int s = 0;
    for (std::size_t i = kFirstMeshedSegment; i < segments.size(); ++i) {
        const TSegment& g = segments[i];
        const bool starts = startsBranch(segments, i);
        if (starts) {
            level = &branchLevel(levels, g);
            s = sideCount(*level);
            if (e.leaf_points > 0) {
                const double length = BranchLength(segments, i);
                const int64_t leaves = branchLeaves(length, *level);
                e.leaves += leaves;
                // The leaves sit along the branch within their distance and
                // size of it; the first segment's end stands for where.
                const double reach =
                    g.Diameter + std::fabs(level->LeafDist) + std::fabs(level->LeafSize) + length;
                leaf_row_bytes +=
                    static_cast<double>(leaves) * e.leaf_points * vertexRowWidth(g.EndPoint, reach);
            }
        }
        const int64_t base = e.wood_vertices;
        bytes +=
            s * (vertexRowWidth(g.EndPoint, g.Diameter + std::fabs(level->DiameterNoise) / 100) +
                 kTexRowBytes);
        if (starts) {
            bytes += capBytes(s, base);
            ++e.wood_faces;
        }
        if (endsBranch(segments, i)) {
            bytes += capBytes(s, base);
            ++e.wood_faces;
        } else {
            // Four corners "<i,i>" with blanks between them, and a line feed.
            bytes += s * (kSideHeaderBytes + 8 * digits(base + 2 * s) + 12 + 4);
            e.wood_faces += s;
        }
        e.wood_vertices += s;
    }

    if (e.leaf_points > 0) {
        const int64_t leaf_vertices = e.leaves * e.leaf_points;
        bytes +=
            kFixedLeafBytes + 3 * kCountLineBytes + leaf_row_bytes + e.leaf_points * kTexRowBytes;
        // Per leaf a header and its corners "<v,j> ".
        bytes +=
            static_cast<double>(e.leaves) * (27 + e.leaf_points * (5 + digits(leaf_vertices)) + 1);
    }
    e.cob_bytes = static_cast<uint64_t>(bytes);
    return e;
}

std::string sizeText(uint64_t bytes) {
    if (bytes == 1)
        return "1 byte";
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // One decimal, left out when it is 0: "2 GiB", "15.2 GiB", with a point
    // whatever the locale the window runs in.
    const double tenths = std::round(value * 10) / 10;
    const int decimals = tenths == std::floor(tenths) ? 0 : 1;
    const auto res =
        std::to_chars(text, text + sizeof text, tenths, std::chars_format::fixed, decimals);
    return std::string(text, res.ptr) + " " + kUnits[unit];
}

}  // namespace vimble
