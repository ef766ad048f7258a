// The random source: the seeded stream every stored model depends on, and the
// scripted source of the core tests.

#include "tree/random.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vimble {
namespace {

TEST(Random, SeededStreamIsTheTopBitsOfMt19937_64) {
    // The C++ standard fixes the 10000th output of a default-seeded
    // mt19937_64 (seed 5489): 9981545732273789042. A seeded source must give
    // exactly its top 53 bits as a fraction, or every seeded model changes.
    Random rnd(5489);
    double draw = 0;
    for (int i = 0; i < 10000; ++i)
        draw = rnd.next();
    EXPECT_EQ(draw, static_cast<double>(9981545732273789042ULL >> 11) * 0x1.0p-53);
    EXPECT_EQ(rnd.remaining(), 0u);

    // Copies go on independently from the same point.
    Random copy = rnd;
    EXPECT_EQ(copy.next(), rnd.next());
}

TEST(Random, ScriptedSourceGivesItsNumbersThenFails) {
    Random rnd = Random::scripted({0.25, 0, 0.999});
    EXPECT_EQ(rnd.remaining(), 3u);
    EXPECT_EQ(rnd.next(), 0.25);
    EXPECT_EQ(rnd.next(), 0.0);
    EXPECT_EQ(rnd.remaining(), 1u);
    EXPECT_EQ(rnd.next(), 0.999);
    EXPECT_EQ(rnd.remaining(), 0u);
    try {
        rnd.next();
        ADD_FAILURE() << "a fourth draw was answered";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "scripted random source ran out after 3 draws");
    }

    Random empty = Random::scripted({});
    EXPECT_THROW(empty.next(), std::logic_error);
}

}  // namespace
}  // namespace vimble
