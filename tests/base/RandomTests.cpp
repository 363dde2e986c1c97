/*
 * Pins the generator's exact output for known seeds, the ranges of its draws, and the two sources
 * built for callers: one replays a script, the other repeats its sequence for an equal seed.
 */
#include <gtest/gtest.h>

#include "base/Lcg64.hpp"
#include "base/RandomSource.hpp"

using namespace nappaw;

TEST(Lcg64, FirstOutputsFromSeedZeroAndOne) {
    struct Case {
        std::uint64_t seed;
        std::uint64_t outputs[3];
    };
    const Case cases[] = {
        {0, {1442695040888963407ULL, 1876011003808476466ULL, 11166244414315200793ULL}},
        {1, {7806831264735756412ULL, 9396908728118811419ULL, 11960119808228829710ULL}},
    };
    for (const auto& c : cases) {
        Lcg64 rng(c.seed);
        for (auto expected : c.outputs) EXPECT_EQ(rng.next(), expected) << "seed " << c.seed;
    }
}

TEST(Lcg64, UnitAndBoundedDrawsStayInRange) {
    Lcg64 rng(42);
    for (int i = 0; i < 10000; ++i) {
        const double u = rng.nextUnit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        ASSERT_LT(rng.nextBelow(7), 7u);
    }
    // No number lies below 0, so a zero bound gives 0 by convention.
    EXPECT_EQ(rng.nextBelow(0), 0u);
}

TEST(RandomSource, ScriptedDrawsAreReplayedAndRangesHonoured) {
    // Each of the next four calls takes one unit: 0.5 over 2 to 4 gives 3.0, and 0.999999 * 3
    // rounds down to 2.
    ScriptedRandom r({0.0, 0.5, 0.999999, 1.0});
    EXPECT_DOUBLE_EQ(r.uniform(2.0, 4.0), 2.0);
    EXPECT_DOUBLE_EQ(r.uniform(2.0, 4.0), 3.0);
    EXPECT_EQ(r.nextBelow(3), 2u);
    EXPECT_EQ(r.nextBelow(3), 2u) << "a unit of 1.0 must not give the bound itself";
    // The script is used up here, but the arguments alone settle these results.
    EXPECT_DOUBLE_EQ(r.uniform(5.0, 5.0), 5.0);
    EXPECT_FALSE(r.chance(0.0));
    EXPECT_TRUE(r.chance(1.0));
}

TEST(RandomSource, SeededSourceIsDeterministic) {
    SeededRandom a(7), b(7);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.nextUnit(), b.nextUnit());
}
