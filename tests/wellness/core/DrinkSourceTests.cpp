/*
 * Checks how drinks turn into counted water, and how amounts are shown, stepped and stored by
 * unit. One table runs over the kinds of drink, so a kind's share of water, its display name and
 * its raw value are checked together. The unit tests feed millilitres through the text and step
 * functions, and the last test reads and writes the unit preference across two in-memory suites.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/Defaults.hpp"
#include "wellness/DrinkSource.hpp"

using namespace nappaw;

namespace {

TEST(DrinkSource, WaterEachKindCountsFor) {
    struct Case {
        DrinkSource source;
        std::int64_t of250;
        const char* name;
    };
    const Case cases[] = {
        {DrinkSource::water, 250, "水"},       {DrinkSource::coffee, 200, "咖啡"},
        {DrinkSource::protein, 213, "蛋白粉"}, {DrinkSource::tea, 238, "茶"},
        {DrinkSource::electrolyte, 275, "电解质"}, {DrinkSource::milk, 225, "牛奶"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.source)));
        EXPECT_EQ(drinkHydrationML(c.source, 250), c.of250);
        // A single millilitre has to round, not truncate: coffee counts 200 of 250, so 1 ml is 0.8
        // and must still give 1.
        EXPECT_EQ(drinkHydrationML(c.source, 1), 1);
        EXPECT_EQ(drinkHydrationML(c.source, 0), 0);
        EXPECT_EQ(drinkHydrationML(c.source, -10), 0);
        EXPECT_EQ(drinkDisplayName(c.source), c.name);
        EXPECT_EQ(drinkSourceFromRaw(rawValue(c.source)), c.source);
    }
    EXPECT_EQ(drinkSourceFromRaw("juice"), std::nullopt);
}

TEST(DrinkSource, AnAbsurdAmountSaturatesInsteadOfOverflowing) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // Electrolyte counts for more than its volume (275 of 250), so scaling the largest integer
    // would overflow; the result stops at that integer.
    EXPECT_EQ(drinkHydrationML(DrinkSource::electrolyte, kMax), kMax);
    EXPECT_EQ(drinkHydrationML(DrinkSource::water, kMax), kMax);
    EXPECT_GT(drinkHydrationML(DrinkSource::coffee, kMax), 0);
}

TEST(WaterUnit, AmountTexts) {
    struct Case {
        std::int64_t ml;
        const char* oz;
        const char* inMl;
    };
    // Ounces are whole numbers: 45 ml is about 1.5 oz and shows 2. A positive amount shows at
    // least 1, so 10 ml (0.3 oz) is not shown as nothing.
    const Case cases[] = {{250, "8", "250"}, {10, "1", "10"}, {45, "2", "45"}, {0, "0", "0"}, {-5, "0", "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(waterAmountText(WaterUnit::oz, c.ml), c.oz) << c.ml;
        EXPECT_EQ(waterAmountText(WaterUnit::ml, c.ml), c.inMl) << c.ml;
    }
    EXPECT_EQ(waterUnitLabel(WaterUnit::oz), "oz");
    EXPECT_EQ(waterUnitFromRaw("ml"), WaterUnit::ml);
    EXPECT_EQ(waterUnitFromRaw("l"), std::nullopt);
}

TEST(WaterUnit, StepsMoveOnTheUnitsGrid) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        WaterUnit unit;
        std::int64_t ml;
        std::int64_t steps;
        std::int64_t expected;
    };
    // Ounce steps are 2 oz wide and millilitre steps 50. The amount snaps to the grid before
    // moving: 250 ml is 8 oz, one step up is 10 oz, or 296 ml. A step of 0 still snaps, giving
    // 237.
    const Case cases[] = {
        {WaterUnit::oz, 250, 1, 296},   {WaterUnit::oz, 250, -1, 177},  {WaterUnit::oz, 30, 1, 118},
        {WaterUnit::oz, 1000, 1, 1005}, {WaterUnit::oz, 250, 0, 237},   {WaterUnit::oz, 0, -3, 59},
        {WaterUnit::ml, 250, 1, 300},   {WaterUnit::ml, 250, -1, 200},  {WaterUnit::ml, 980, 1, 1000},
        {WaterUnit::ml, 60, -1, 50},    {WaterUnit::ml, 0, 0, 50},
        // Outside values stop at the ends instead of wrapping.
        {WaterUnit::ml, kMax, 1, 1000}, {WaterUnit::ml, 100, kMax, 1000}, {WaterUnit::ml, 100, -kMax, 50},
        {WaterUnit::oz, kMax, 1, 1005}, {WaterUnit::oz, 250, kMax, 1005},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(waterAdjustedAmountML(c.unit, c.ml, c.steps), c.expected)
            << waterUnitLabel(c.unit) << " " << c.ml << " by " << c.steps;
    }
}

TEST(WaterUnit, PreferenceReadsTheStandardSuiteFirst) {
    MemoryDefaults standard;
    MemoryDefaults group;
    EXPECT_FALSE(waterUnitIsOzPreferred(&standard, &group));
    group.setBool(kWaterUnitOzKey, true);
    EXPECT_EQ(preferredWaterUnit(&standard, &group), WaterUnit::oz);
    // A stored false still counts as an answer, so the group's true is not consulted.
    standard.setBool(kWaterUnitOzKey, false);
    EXPECT_EQ(preferredWaterUnit(&standard, &group), WaterUnit::ml);

    setWaterUnitOzPreferred(&standard, &group, true);
    EXPECT_EQ(standard.boolValue(kWaterUnitOzKey), true);
    EXPECT_EQ(group.boolValue(kWaterUnitOzKey), true);
    setWaterUnitOzPreferred(&standard, &standard, false);
    EXPECT_EQ(standard.boolValue(kWaterUnitOzKey), false);
}

}  // namespace
