// The white-lily stages: stored integers read back limited, the lily's opacity and the
// dodge count of the confiscated stages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "den/shelves/LilyEasterEggStage.hpp"

namespace nappaw::test {
namespace {

using Stage = LilyEasterEggStage;

// Checks how a stage is read from and written to a settings suite, and what opacity and dodge
// count a stage yields. Loading runs from a table against a fresh MemoryDefaults, while the value
// functions are called directly and need no suite. Values outside the range are tried on both
// sides, so the limits are covered as well as the plain cases.
struct LoadCase {
    const char* name;
    std::optional<nlohmann::json> stored;
    Stage expected;
};

class LilyStageLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LilyStageLoad, ReadsTheStoredInteger) {
    MemoryDefaults suite;
    // The Missing row leaves the key unwritten, which is a different path from NotANumber, where a
    // value of the wrong type is stored.
    if (GetParam().stored) suite.set(kLilyEasterEggStageKey, *GetParam().stored);
    EXPECT_EQ(loadLilyEasterEggStage(suite), GetParam().expected);
}

// 9 is limited to 4, claimed, and -3 to initial. The text "claimed" is not matched as a stage name
// and falls back to initial.
INSTANTIATE_TEST_SUITE_P(Table, LilyStageLoad,
                         ::testing::Values(LoadCase{"Missing", std::nullopt, Stage::initial},
                                           LoadCase{"Two", 2, Stage::confiscatedSecond},
                                           LoadCase{"Four", 4, Stage::claimed},
                                           LoadCase{"AboveTheRange", 9, Stage::claimed},
                                           LoadCase{"Negative", -3, Stage::initial},
                                           LoadCase{"NotANumber", "claimed", Stage::initial}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LilyStage, StoresTheIntegerUnderItsKey) {
    MemoryDefaults suite;
    storeLilyEasterEggStage(suite, Stage::offerCatGrass);
    // Key and number are spelled out because saved progress depends on both. The round trip below
    // would still pass if the constant or the enum values changed.
    EXPECT_EQ(suite.integer("easterEgg.whiteLily.stage.v1"), 3);
    EXPECT_EQ(loadLilyEasterEggStage(suite), Stage::offerCatGrass);
}

struct StageValuesCase {
    Stage stage;
    double opacity;
    // nullopt means that the stage has no dodge count, which differs from a count of 0.
    std::optional<std::int64_t> dodgesOfFive;  // stored 5
    std::optional<std::int64_t> dodgesOfMinusOne;  // stored -1
};

class LilyStageValues : public ::testing::TestWithParam<StageValuesCase> {};

TEST_P(LilyStageValues, OpacityAndDodges) {
    const auto& c = GetParam();
    EXPECT_EQ(lilyOpacity(c.stage), c.opacity);
    // In a confiscated stage 5 comes down to 2 and -1 goes up to 0.
    EXPECT_EQ(clampedDodgeCount(c.stage, 5), c.dodgesOfFive);
    EXPECT_EQ(clampedDodgeCount(c.stage, -1), c.dodgesOfMinusOne);
}

INSTANTIATE_TEST_SUITE_P(Table, LilyStageValues,
                         ::testing::Values(StageValuesCase{Stage::initial, 1, std::nullopt, std::nullopt},
                                           StageValuesCase{Stage::confiscatedFirst, 1, 2, 0},
                                           StageValuesCase{Stage::confiscatedSecond, 1, 2, 0},
                                           StageValuesCase{Stage::offerCatGrass, 0, std::nullopt, std::nullopt},
                                           StageValuesCase{Stage::claimed, 0, std::nullopt, std::nullopt}));

TEST(LilyStage, DodgeCountWithinRangeIsKept) {
    EXPECT_EQ(clampedDodgeCount(Stage::confiscatedFirst, 1), 1);
    // A missing count starts at 0 here, not at nullopt.
    EXPECT_EQ(clampedDodgeCount(Stage::confiscatedSecond, std::nullopt), 0);
}

}  // namespace
}  // namespace nappaw::test
