/*
 * Supplies the names and outlines of the leaf types and fills a LeafShapes table from them.
 * InitLeafShapes overwrites all ten entries, rounding each built-in coordinate to a 6-byte real.
 * Names and outlines are matched by position alone, so reordering one list means reordering the
 * other.
 */
#include "tree/leaf_shape.h"

#include "tree/numeric.h"

namespace vimble {

const std::array<const char*, kLeafTypeCount> kLeafTypeNames = {"3P narrow",
                                                                "3P",
                                                                "3P wide",
                                                                "4P simetric narrow",
                                                                "4P simetric",
                                                                "4P simetric wide",
                                                                "4P asymetric narrow",
                                                                "4P asymetric",
                                                                "4P asymetric wide",
                                                                "User Leaf"};

namespace {

// last_point is an index, not a count: a three-point shape holds 2, and its fourth row stays zero
// and is never copied.
struct Outline {
    int last_point;
    long double points[4][2];
};

// The narrow four-point shapes have their left point at -0.124, not -0.125;
// models made with them depend on it.
constexpr Outline kBuiltIn[9] = {
    {2, {{0.125L, 0}, {-0.125L, 0}, {0, 1}}},
    {2, {{0.25L, 0}, {-0.25L, 0}, {0, 1}}},
    {2, {{0.5L, 0}, {-0.5L, 0}, {0, 1}}},
    {3, {{0, 0}, {0.125L, 0.5L}, {0, 1}, {-0.124L, 0.5L}}},
    {3, {{0, 0}, {0.25L, 0.5L}, {0, 1}, {-0.25L, 0.5L}}},
    {3, {{0, 0}, {0.5L, 0.5L}, {0, 1}, {-0.5L, 0.5L}}},
    {3, {{0, 0}, {0.125L, 0.25L}, {0, 1}, {-0.124L, 0.25L}}},
    {3, {{0, 0}, {0.25L, 0.25L}, {0, 1}, {-0.25L, 0.25L}}},
    {3, {{0, 0}, {0.5L, 0.25L}, {0, 1}, {-0.5L, 0.25L}}},
};

}  // namespace

void InitLeafShapes(LeafShapes& shapes) {
    for (int t = 0; t < 9; ++t) {
        TLeafShape shape;
        shape.LastPoint = static_cast<uint8_t>(kBuiltIn[t].last_point);
        for (int j = 0; j <= kBuiltIn[t].last_point; ++j) {
            // -0.124 has no exact binary form, so it is rounded here as a stored 6-byte real would
            // be; 0.125, 0.25 and 0.5 pass unchanged.
            shape.X[j] = roundToReal48(kBuiltIn[t].points[j][0]);
            shape.Y[j] = roundToReal48(kBuiltIn[t].points[j][1]);
        }
        // Assigning a fresh shape also zeroes the slots past LastPoint, which operator== compares
        // too.
        shapes[t] = shape;
    }
    // This discards a user leaf already in the table, so load one only after this call.
    shapes[kUserLeaf] = TLeafShape{};  // one point at (0, 0)
}

}  // namespace vimble
