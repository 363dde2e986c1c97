// The cue vocabulary: every cue's taps at each strength, and the stored strength read back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "world/MacHapticCue.hpp"
#include "world/MacHapticPreferences.hpp"

namespace nappaw {
namespace {

using P = MacHapticPattern;
using S = std::vector<MacHapticStep>;

// Pins down the tap table, text name and gentle pattern of each haptic cue, and the strength that
// stored preferences read back as. One parameterised test runs the cue rows through both the raw
// table and the function that picks the steps to play, at each strength and with Reduce Motion on
// and off. A second one fills an in-memory defaults store from a row and loads the strength from
// it. No player or clock takes part here, so step times are plain offsets in seconds from the
// start of the cue.
struct CueRow {
    MacHapticCue cue;
    const char* raw;
    S distinct;
    P gentle;
};

class CueTableTest : public ::testing::TestWithParam<CueRow> {};

// Each row goes through all three strengths. The table itself is the expected result only at
// distinct without Reduce Motion; the other cases are derived from the row.
TEST_P(CueTableTest, PlaysItsTableAtDistinctOneTapAtGentleAndNothingWhenOff) {
    const CueRow& row = GetParam();
    const auto table = MacHapticCues::steps(row.cue);
    EXPECT_EQ(S(table.begin(), table.end()), row.distinct);
    EXPECT_EQ(MacHapticCues::stepsToPlay(row.cue, MacHapticStrength::distinct, false), row.distinct);
    // Gentle does not shorten the table but replaces it with one tap of the row's own pattern. The
    // four taps of drinkLogged become {0, alignment}, although its table begins with generic.
    EXPECT_EQ(MacHapticCues::stepsToPlay(row.cue, MacHapticStrength::gentle, false), (S{{0, row.gentle}}));
    // Gentle is already a single tap, so Reduce Motion must leave it as it is.
    EXPECT_EQ(MacHapticCues::stepsToPlay(row.cue, MacHapticStrength::gentle, true), (S{{0, row.gentle}}));
    // Reduce Motion keeps only the first tap of the table, at once.
    EXPECT_EQ(MacHapticCues::stepsToPlay(row.cue, MacHapticStrength::distinct, true),
              (S{{0, row.distinct.front().pattern}}));
    EXPECT_TRUE(MacHapticCues::stepsToPlay(row.cue, MacHapticStrength::off, false).empty());
    EXPECT_EQ(rawValue(row.cue), row.raw);
    // Together with the line above this checks the name both ways, so a cue survives being written
    // as text and read again.
    EXPECT_EQ(macHapticCueFromRaw(row.raw), row.cue);
}

// The raw name doubles as the test name, so GoogleTest needs it to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryCue, CueTableTest,
    ::testing::Values(
        CueRow{MacHapticCue::headPat, "headPat", {{0, P::generic}, {0.014, P::generic}}, P::levelChange},
        CueRow{MacHapticCue::headPurr, "headPurr", {{0, P::generic}, {0.016, P::generic}}, P::levelChange},
        CueRow{MacHapticCue::bodyTap, "bodyTap", {{0, P::generic}, {0.014, P::generic}}, P::levelChange},
        CueRow{MacHapticCue::ballFlick, "ballFlick", {{0, P::generic}, {0.014, P::alignment}}, P::levelChange},
        CueRow{MacHapticCue::scruffGrab, "scruffGrab", {{0, P::generic}, {0.022, P::alignment}, {0.048, P::generic}},
               P::alignment},
        CueRow{MacHapticCue::scruffSway, "scruffSway", {{0, P::generic}, {0.016, P::generic}}, P::levelChange},
        CueRow{MacHapticCue::perchHover, "perchHover", {{0, P::alignment}, {0.016, P::generic}}, P::levelChange},
        CueRow{MacHapticCue::perchSnap, "perchSnap", {{0, P::alignment}, {0.022, P::generic}, {0.048, P::generic}},
               P::alignment},
        CueRow{MacHapticCue::scruffRelease, "scruffRelease", {{0, P::generic}, {0.016, P::alignment}}, P::levelChange},
        CueRow{MacHapticCue::wandPounce, "wandPounce", {{0, P::generic}, {0.022, P::generic}, {0.048, P::alignment}},
               P::alignment},
        CueRow{MacHapticCue::furnitureDrop, "furnitureDrop",
               {{0, P::generic}, {0.024, P::generic}, {0.052, P::alignment}}, P::alignment},
        CueRow{MacHapticCue::drinkLogged, "drinkLogged",
               {{0, P::generic}, {0.024, P::alignment}, {0.115, P::generic}, {0.139, P::generic}}, P::alignment},
        CueRow{MacHapticCue::petCalled, "petCalled", {{0, P::generic}, {0.014, P::generic}}, P::levelChange}),
    [](const auto& info) { return std::string(info.param.raw); });

TEST(CueVocabularyTest, ThirteenCuesInOrderAndUnknownNamesAreNone) {
    // An assertion rather than an expectation, because front and back must not be called on an
    // empty list.
    ASSERT_EQ(kAllMacHapticCues.size(), 13u);
    EXPECT_EQ(kAllMacHapticCues.front(), MacHapticCue::headPat);
    EXPECT_EQ(kAllMacHapticCues.back(), MacHapticCue::petCalled);
    // Names match by exact case: "HeadPat" is not "headPat" and gives no cue.
    EXPECT_EQ(macHapticCueFromRaw("HeadPat"), std::nullopt);
    EXPECT_EQ(macHapticStrengthFromRaw("Gentle"), std::nullopt);
    EXPECT_EQ(macHapticStrengthFromRaw("distinct"), MacHapticStrength::distinct);
}

// What is stored, and the strength it reads as.
struct StoredRow {
    const char* name;
    // An empty optional means that the key is absent, which differs from a key holding a value of
    // the wrong kind.
    std::optional<nlohmann::json> strength;  // under "mac.haptics.strength.v1"
    std::optional<nlohmann::json> enabled;   // under "mac.haptics.enabled.v1"
    MacHapticStrength expected;
};

class StoredStrengthTest : public ::testing::TestWithParam<StoredRow> {};

TEST_P(StoredStrengthTest, ReadsTheStrengthThenTheOlderSwitch) {
    const StoredRow& row = GetParam();
    MemoryDefaults defaults;
    // The key is written only when the row has a value, so the absent case is really absent and
    // not a stored null.
    if (row.strength) defaults.set(MacHapticPreferences::kStrengthKey, *row.strength);
    if (row.enabled) defaults.set(MacHapticPreferences::kEnabledKey, *row.enabled);
    EXPECT_EQ(MacHapticPreferences::loadStrength(&defaults), row.expected);
}

// A readable strength wins over the switch. "loud" is not readable, so the switch decides: false
// gives off, true gives gentle. The number 2 without a switch, and the text "no" as the switch,
// both end at gentle.
INSTANTIATE_TEST_SUITE_P(
    Preferences, StoredStrengthTest,
    ::testing::Values(
        StoredRow{"nothingStored", std::nullopt, std::nullopt, MacHapticStrength::gentle},
        StoredRow{"onlyOldSwitchOff", std::nullopt, false, MacHapticStrength::off},
        StoredRow{"onlyOldSwitchOn", std::nullopt, true, MacHapticStrength::gentle},
        StoredRow{"distinctWinsOverOldSwitch", "distinct", false, MacHapticStrength::distinct},
        StoredRow{"offWinsOverOldSwitch", "off", true, MacHapticStrength::off},
        StoredRow{"unknownTextWithSwitchOn", "loud", true, MacHapticStrength::gentle},
        StoredRow{"unknownTextWithSwitchOff", "loud", false, MacHapticStrength::off},
        StoredRow{"strengthOfWrongKind", 2, std::nullopt, MacHapticStrength::gentle},
        StoredRow{"oldSwitchOfWrongKind", std::nullopt, "no", MacHapticStrength::gentle}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HapticDefaultsTest, WithoutDefaultsTheFreshInstallStrengthPlays) {
    // A null store is a valid argument and reads like an empty one.
    EXPECT_EQ(MacHapticPreferences::loadStrength(nullptr), MacHapticStrength::gentle);
}

}  // namespace
}  // namespace nappaw
