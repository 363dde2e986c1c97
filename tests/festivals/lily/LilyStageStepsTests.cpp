// The three steps of the white-lily story over a memory suite: the redeem, the counted
// dodges and the presses of "不卖", with what each leaves stored.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "base/Defaults.hpp"
#include "den/shelves/LilyEasterEggStage.hpp"

namespace nappaw::test {
namespace {

using Stage = LilyEasterEggStage;

// An empty value leaves its key missing, which is not the same as storing 0; several cases below
// start from a missing key.
void store(MemoryDefaults& suite, std::optional<std::int64_t> stage, std::optional<std::int64_t> dodges) {
    if (stage) suite.setInteger(kLilyEasterEggStageKey, *stage);
    if (dodges) suite.setInteger(kLilyEasterEggDodgesKey, *dodges);
}

// This conversion is strict and gives nothing outside 0 to 4. The steps below are lenient with
// stored numbers: they read a 9 as claimed and a -2 as initial.
TEST(LilyStageRaw, ExactRawValuesOnly) {
    EXPECT_EQ(lilyEasterEggStageFromRawValue(0), Stage::initial);
    EXPECT_EQ(lilyEasterEggStageFromRawValue(4), Stage::claimed);
    EXPECT_EQ(lilyEasterEggStageFromRawValue(5), std::nullopt);
    EXPECT_EQ(lilyEasterEggStageFromRawValue(-1), std::nullopt);
}

// The two flags never hold together, and for the initial stage neither does.
TEST(LilyStageRaw, DerivedFlags) {
    for (Stage s : {Stage::initial, Stage::confiscatedFirst, Stage::confiscatedSecond, Stage::offerCatGrass,
                    Stage::claimed}) {
        const bool confiscated = s == Stage::confiscatedFirst || s == Stage::confiscatedSecond;
        const bool offerOrClaimed = s == Stage::offerCatGrass || s == Stage::claimed;
        EXPECT_EQ(isConfiscated(s), confiscated);
        EXPECT_EQ(isOfferOrClaimed(s), offerOrClaimed);
    }
}

// A stored stage before the redeem, with what the call returns and what it leaves in the suite.
struct ConfiscateCase {
    const char* name;
    std::optional<std::int64_t> storedStage;
    Stage expected;
    std::int64_t storedAfter;
};

class LilyConfiscate : public ::testing::TestWithParam<ConfiscateCase> {};

// A redeem only moves the story forward. Missing or negative counts as initial and becomes 1,
// stages from 1 on stay as they are, and 9 is brought down to 4 and written back.
TEST_P(LilyConfiscate, StoresTheStageAndZeroDodges) {
    const auto& c = GetParam();
    MemoryDefaults suite;
    // Starts with two dodges, so the zero checked at the end must have been written by the call.
    store(suite, c.storedStage, 2);
    EXPECT_EQ(confiscateLily(suite), c.expected);
    EXPECT_EQ(suite.integer(kLilyEasterEggStageKey), c.storedAfter);
    EXPECT_EQ(suite.integer(kLilyEasterEggDodgesKey), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LilyConfiscate,
                         ::testing::Values(ConfiscateCase{"Missing", std::nullopt, Stage::confiscatedFirst, 1},
                                           ConfiscateCase{"Negative", -2, Stage::confiscatedFirst, 1},
                                           ConfiscateCase{"Second", 2, Stage::confiscatedSecond, 2},
                                           ConfiscateCase{"Offer", 3, Stage::offerCatGrass, 3},
                                           ConfiscateCase{"Claimed", 4, Stage::claimed, 4},
                                           ConfiscateCase{"AboveTheRange", 9, Stage::claimed, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The outcome holds the stage, the count, whether the offer was reached and whether the dodge
// counted. From a missing count it goes 1, 2 and then the offer, where the count returns to 0 and
// its key is removed.
TEST(LilyDodge, ThirdCountedDodgeReachesTheOffer) {
    MemoryDefaults suite;
    store(suite, 1, std::nullopt);
    EXPECT_EQ(recordLilyDodge(suite), (LilyDodgeOutcome{Stage::confiscatedFirst, 1, false, true}));
    EXPECT_EQ(suite.integer(kLilyEasterEggDodgesKey), 1);
    EXPECT_EQ(recordLilyDodge(suite), (LilyDodgeOutcome{Stage::confiscatedFirst, 2, false, true}));
    EXPECT_EQ(recordLilyDodge(suite), (LilyDodgeOutcome{Stage::offerCatGrass, 0, true, true}));
    EXPECT_EQ(suite.integer(kLilyEasterEggStageKey), 3);
    EXPECT_FALSE(suite.value(kLilyEasterEggDodgesKey));
}

// An empty dodgesAfter means that the key must be gone, not that it holds 0.
struct DodgeCase {
    const char* name;
    std::optional<std::int64_t> storedStage;
    std::optional<std::int64_t> storedDodges;
    LilyDodgeOutcome expected;
    std::int64_t stageAfter;
    std::optional<std::int64_t> dodgesAfter;
};

class LilyDodgeTable : public ::testing::TestWithParam<DodgeCase> {};

// A stored count is brought into 0 to 2 before one is added: 7 becomes 2, and 2 + 1 reaches the
// offer, while -4 becomes 0 and gives 1. Outside the two confiscated stages nothing is counted, an
// old count is dropped, and the stage is written back in range, so a missing one becomes 0 and 12
// becomes 4.
TEST_P(LilyDodgeTable, OneDodge) {
    const auto& c = GetParam();
    MemoryDefaults suite;
    store(suite, c.storedStage, c.storedDodges);
    EXPECT_EQ(recordLilyDodge(suite), c.expected);
    EXPECT_EQ(suite.integer(kLilyEasterEggStageKey), c.stageAfter);
    EXPECT_EQ(suite.integer(kLilyEasterEggDodgesKey), c.dodgesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LilyDodgeTable,
    ::testing::Values(
        DodgeCase{"StoredSevenCountsAsTwo", 1, 7, {Stage::offerCatGrass, 0, true, true}, 3, std::nullopt},
        DodgeCase{"NegativeDodgesCountAsNone", 1, -4, {Stage::confiscatedFirst, 1, false, true}, 1, 1},
        DodgeCase{"SecondStaysSecond", 2, 1, {Stage::confiscatedSecond, 2, false, true}, 2, 2},
        DodgeCase{"InitialNotCounted", std::nullopt, 1, {Stage::initial, 0, false, false}, 0, std::nullopt},
        DodgeCase{"ClaimedNotCounted", 4, 2, {Stage::claimed, 0, false, false}, 4, std::nullopt},
        DodgeCase{"OutOfRangeWrittenBack", 12, std::nullopt, {Stage::claimed, 0, false, false}, 4, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// One press: count is the number of presses before it, held by the caller and not stored, and
// seconds is the time passed in with it.
struct TapCase {
    const char* name;
    std::int64_t storedStage;
    std::int64_t count;
    double seconds;
    LilyNotForSaleOutcome expected;
    std::int64_t stageAfter;
};

class LilyNotForSale : public ::testing::TestWithParam<TapCase> {};

// A press is late from exactly 10 seconds; 9.9 is early and only raises the count, here from 5 to
// 6. A late press hints if it is the first and advances if one came before. A negative count is
// taken as 0, so -3 at 10 seconds gives 1 and the hint.
TEST_P(LilyNotForSale, OnePress) {
    const auto& c = GetParam();
    MemoryDefaults suite;
    // One dodge is stored in each case, so the last check can tell a key left alone from a removed
    // one.
    store(suite, c.storedStage, 1);
    EXPECT_EQ(recordLilyNotForSaleTap(c.count, c.seconds, suite), c.expected);
    EXPECT_EQ(suite.integer(kLilyEasterEggStageKey), c.stageAfter);
    // Only an advance touches the dodges.
    EXPECT_EQ(suite.integer(kLilyEasterEggDodgesKey).has_value(), !c.expected.advancedToOffer);
}

// Adding one to this count would overflow a signed integer, which is undefined in C++. The case
// asks for the normal advance all the same.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Table, LilyNotForSale,
    ::testing::Values(TapCase{"EarlyNeverAdvances", 1, 5, 9.9, {Stage::confiscatedFirst, 6, false, false}, 1},
                      TapCase{"FirstLatePressHints", 1, 0, 10, {Stage::confiscatedFirst, 1, true, false}, 1},
                      TapCase{"NegativeCountIsZero", 2, -3, 10, {Stage::confiscatedSecond, 1, true, false}, 2},
                      TapCase{"SecondLatePressAdvances", 1, 1, 10, {Stage::offerCatGrass, 0, false, true}, 3},
                      TapCase{"HugeCountStillAdvances", 2, kMax, 30, {Stage::offerCatGrass, 0, false, true}, 3},
                      TapCase{"InitialWritesNothing", 0, 3, 20, {Stage::initial, 0, false, false}, 0},
                      TapCase{"OfferWritesNothing", 3, 3, 20, {Stage::offerCatGrass, 0, false, false}, 3},
                      TapCase{"ClaimedWritesNothing", 4, 3, 20, {Stage::claimed, 0, false, false}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The count has to go with the claim, even when one is still stored beside the offer stage.
TEST(LilyClaim, StoresClaimedAndDropsTheDodges) {
    MemoryDefaults suite;
    store(suite, 3, 2);
    claimLilyCatGrass(suite);
    EXPECT_EQ(loadLilyEasterEggStage(suite), Stage::claimed);
    EXPECT_FALSE(suite.value(kLilyEasterEggDodgesKey));
}

}  // namespace
}  // namespace nappaw::test
