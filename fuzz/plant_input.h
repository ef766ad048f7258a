#pragma once
// The fuzz input of the grow-and-plant target, decoded into a small tree
// description. The bytes are edits to a list of default levels, so that
// short inputs already reach deep into growth and export:
//
//   bytes 0-7   the generator's seed, little-endian
//   byte 8      the number of levels, 1 + b % 4 (each a copy of the one before)
//   then edits  [level] [field] [value ...] until the input ends
//
// The field byte picks one of the record's fields in stored order (modulo
// their count plus one; the extra one writes a user leaf block). Values:
//   profile  [op] [a] [b] [c]: set cell a to b, fill a..b with c, or run a
//            generator (Gauss, line, constant, quantize, average) on it
//   int8     one byte; int16 two bytes; bool one byte; link four bytes
//   double   [k]: k < 16 picks a special value (0, -0, NaN, infinities,
//            extremes, ...), k < 128 gives (k - 80) / 8, else 8 raw bytes
// A missing byte reads as 0.
//
// The description is then bounded so that growth makes at most
// kSegmentBudget segments, the wood at most kVertexBudget vertices and the
// leaves as many again: a run takes well under a second even under the
// sanitizers.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tree/level_list.h"

namespace vimble::fuzz {

inline constexpr std::size_t kSegmentBudget = 20000;
inline constexpr std::size_t kVertexBudget = 15000;

struct PlantInput {
    uint64_t seed = 0;
    LevelList levels;
};

// Never throws: an edit the program refuses (a generator's range error)
// leaves what it stored, as in the property pages.
PlantInput decodePlantInput(std::span<const uint8_t> bytes);

// Upper bounds of what GrowTree can make from `levels`, worked out from the
// child and cut counts (see plant_input.cpp for why they hold).
std::size_t segmentBound(const LevelList& levels);
std::size_t woodVertexBound(const LevelList& levels);
std::size_t leafVertexBound(const LevelList& levels);

// Narrows the child, cut, leaf and length fields until the bounds are within the
// budgets. Small descriptions are left as they are.
void boundDescription(LevelList& levels);

}  // namespace vimble::fuzz
