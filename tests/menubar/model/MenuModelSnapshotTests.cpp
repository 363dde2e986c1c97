// What the tray's snapshot says: the status title and place, goals and thresholds, the
// props the user may choose (the cat grass after the white-lily story), the furniture of
// the skin in use, the reminder pause, the wand key, today's tallies and the stand-ins.
#include <limits>

#include <nlohmann/json.hpp>

#include "MenuModelFixture.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {
namespace {

using SnapshotTest = MenuModelTest;
// kMax - kMin does not fit in 64 bits, so the rows using them need each value reduced to one day
// before the difference is taken.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// --- Stand goal ---

struct StandCase {
    std::int64_t start;
    std::int64_t end;
    std::int64_t hours;
};

class StandGoalHours : public ::testing::TestWithParam<StandCase> {};

TEST_P(StandGoalHours, WholeHoursOfTheActiveWindow) {
    const StandCase c = GetParam();
    EXPECT_EQ(MacMenuModel::standGoalHours({c.start, c.end}), c.hours) << c.start << "..." << c.end;
}

// The window is end minus start, wrapped into one day and cut down to whole hours, with 1 as the
// least. So 1320 to 120 is -1200, which wraps to 240 minutes or 4 hours, and 0 to 1439 gives 23,
// not 24. kMin falls on minute 352 of a day and kMax on minute 1087, so that window is 735
// minutes, or 12 hours.
INSTANTIATE_TEST_SUITE_P(Cases, StandGoalHours,
                         ::testing::Values(StandCase{540, 1260, 12},  // 09:00 to 21:00
                                           StandCase{1320, 120, 4},   // 22:00 to 02:00
                                           StandCase{600, 600, 1},    // equal: 1
                                           StandCase{540, 580, 1},    // 40 minutes: 1
                                           StandCase{0, 1439, 23},
                                           // Stored minutes outside a day are taken modulo a
                                           // day, never giving a negative remainder...
                                           StandCase{2000, 0, 14},   // 09:20 to 00:00
                                           StandCase{0, -2000, 14},  // 00:00 to 14:40
                                           StandCase{-60, 480, 9},   // 23:00 to 08:00
                                           // ...and extreme ones do not overflow.
                                           StandCase{kMin, kMax, 12}, StandCase{kMax, kMax, 1}));

// The same rule reached through the stored settings: 2000 is minute 560, and from there to
// midnight are 880 minutes, or 14 whole hours.
TEST_F(SnapshotTest, TheStandGoalFollowsTheStoredActiveHours) {
    storeSettings([](ReminderSettings& s) { s.activeHours = {2000, 0}; });
    build();
    EXPECT_EQ(snap().standGoalHours, 14);
}

// --- Thresholds and drink goals ---

struct GoalCase {
    std::int64_t sedentaryMinutes;
    std::int64_t drinkGoal;
    std::optional<std::int64_t> drinkGoalML;
    std::int64_t threshold;
    std::int64_t cups;
    std::int64_t ml;
};

// MenuModelTest already brings gtest's Test base, so WithParamInterface is added alone;
// TestWithParam would bring in a second Test.
class GoalsTest : public MenuModelTest, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(GoalsTest, ComeFromTheStoredSettings) {
    const GoalCase c = GetParam();
    storeSettings([&](ReminderSettings& s) {
        s.sedentaryMinutes = c.sedentaryMinutes;
        s.drinkGoal = c.drinkGoal;
        s.drinkGoalML = c.drinkGoalML;
    });
    build();
    EXPECT_EQ(snap().sedentaryThresholdMinutes, c.threshold);
    EXPECT_EQ(snap().drinkGoalCups, c.cups);
    EXPECT_EQ(snap().drinkGoalML, c.ml);
}

// The rows fit 250 ml a cup, with the result held between 500 and 5000: 8 cups give 2000, while 0
// and -3 cups count as 1, whose 250 ml is raised to 500. A stored ml goal such as 1600 wins over
// the cups, but 300 is dropped in favour of them, not raised to 500.
INSTANTIATE_TEST_SUITE_P(Cases, GoalsTest,
                         ::testing::Values(GoalCase{10, 8, std::nullopt, 15, 8, 2000},  // threshold at least 15
                                           GoalCase{50, 0, std::nullopt, 50, 1, 500},   // 0 cups
                                           GoalCase{50, -3, std::nullopt, 50, 1, 500},
                                           GoalCase{50, 8, 300, 50, 8, 2000},   // ml goal under 500: cups
                                           GoalCase{50, 8, 8000, 50, 8, 5000},  // capped
                                           GoalCase{30, 6, 1600, 30, 6, 1600}));

TEST_F(SnapshotTest, ASettingsChangeShowsAtTheNextRebuild) {
    build();
    // This write comes after build(), so it takes the tick below to bring it into the snapshot; 10
    // cups then give 2500 ml.
    storeSettings([](ReminderSettings& s) { s.drinkGoal = 10; });
    systemIdle.idle = 5.0;
    idleMonitor->tick();  // the monitor's regular tick announces itself
    loop.runPending();
    EXPECT_EQ(snap().drinkGoalCups, 10);
    EXPECT_EQ(snap().drinkGoalML, 2500);
}

// --- The props the user may choose ---

struct LilyCase {
    std::optional<std::int64_t> stage;
    bool catGrassUnlocked;
    bool canAddAccessory;  // with the cat grass and the yarn out
};

class CatGrassTest : public MenuModelTest, public ::testing::WithParamInterface<LilyCase> {};

TEST_P(CatGrassTest, CountsOnlyOnceTheLilyStoryIsClaimed) {
    const LilyCase c = GetParam();
    // With no stage the key stays unwritten, so that row tests a missing value and not a stored 0.
    if (c.stage) suites.appGroupDefaults().setInteger(MacMenuModel::kLilyStageKey, *c.stage);
    defaults.set(MacPropSelection::kAccessoriesKey, nlohmann::json::array({"catgrass", "yarn"}));
    build();
    // The user's choice keeps the cat grass even while it is locked; what changes with the stage
    // is the unlocked set and whether it takes up a place.
    ASSERT_EQ(snap().props.accessoryIDs, (std::vector<std::string>{"catgrass", "yarn"}));
    EXPECT_EQ(snap().unlockedPropIDs.contains("catgrass"), c.catGrassUnlocked);
    EXPECT_EQ(snap().canAddAccessory, c.canAddAccessory);
    // Every other style of the catalog is there.
    for (const char* id : {"tree1", "wand3", "mat2", "yarn", "box", "blanket"}) {
        EXPECT_TRUE(snap().unlockedPropIDs.contains(id)) << id;
    }
}

// Stage 4 is the boundary. Below it the cat grass does not count, so the yarn alone leaves room
// for another accessory; from 4 on both count and there is no room left.
INSTANTIATE_TEST_SUITE_P(Cases, CatGrassTest,
                         ::testing::Values(LilyCase{std::nullopt, false, true}, LilyCase{3, false, true},
                                           LilyCase{4, true, false}, LilyCase{7, true, false}));

// Asks the rule directly, without building a model: stage 3 still locks the short id and the
// furn.mac id, stage 4 unlocks both, and yarn is usable even at 0.
TEST(MenuModelPropIDs, BothCatGrassIdsWaitForTheClaimedStage) {
    for (const char* id : {"catgrass", "furn.mac.catgrass"}) {
        EXPECT_FALSE(MacMenuModel::isUsablePropID(id, 3)) << id;
        EXPECT_TRUE(MacMenuModel::isUsablePropID(id, 4)) << id;
    }
    EXPECT_TRUE(MacMenuModel::isUsablePropID("yarn", 0));
}

// --- Furniture of the skin in use ---

TEST_F(SnapshotTest, TheFurnitureFollowsTheSkinInUse) {
    useSkins();
    build();
    EXPECT_EQ(snap().furnitureKind, MacFurnitureKind::catTree);

    ASSERT_TRUE(skinCatalog->pick("custom.pelkofan"));
    loop.runPending();
    EXPECT_EQ(snap().furnitureKind, MacFurnitureKind::cushion);
}

TEST_F(SnapshotTest, AStoredSkinThatCannotWalkGivesTheCatsFurniture) {
    useSkins();
    defaults.setString(SkinCatalog::kCurrentSkinKey, "custom.pelkofan");
    // The stored id stays as it is; because presence says this skin cannot walk, the snapshot
    // falls back to the cat tree.
    presence.notWalking = {"custom.pelkofan"};
    build();
    EXPECT_EQ(snap().furnitureKind, MacFurnitureKind::catTree);

    // The same skin, once it can walk, has its own furniture.
    presence.notWalking.clear();
    // Adding one gives willChange a new value, which is the signal for a rebuild; clearing
    // notWalking just changes the fake's data.
    presence.willChange.set(presence.willChange.value() + 1);
    loop.runPending();
    EXPECT_EQ(snap().furnitureKind, MacFurnitureKind::cushion);
}

// --- Status, place and switches ---

TEST_F(SnapshotTest, TheDotIsHollowWhileThePetIsAwayHiddenOrAwaited) {
    // The dot is filled when the pet is on the Mac, shown and not awaited. The steps below break
    // these one at a time, and the 77 beside the dot stays the same.
    build();
    EXPECT_EQ(snap().title, "● 77");
    EXPECT_EQ(snap().awayPlaceLabel, "电脑");

    presence.setLocation(MacPetLocation::watch);
    storeParts.moveTo(PetLocation::watch, "watch-1", PetDeviceKind::watch, 5,
                      PresenceDate::fromMillis(loop.epochMillis()));
    loop.runPending();
    EXPECT_EQ(snap().title, "○ 77");
    EXPECT_FALSE(snap().isOnMac);
    EXPECT_EQ(snap().awayPlaceLabel, "手腕");

    // Presence alone comes back. The stored record is not moved back here, yet isOnMac turns true
    // again, so that flag follows presence.
    presence.setLocation(MacPetLocation::mac);
    w().commandsFamily().hideFromDesktop();
    loop.runPending();
    EXPECT_TRUE(snap().isOnMac);
    EXPECT_TRUE(snap().isPlaygroundHidden);
    EXPECT_EQ(snap().title, "○ 77");

    // Revealing and waiting change in the same turn. As isPlaygroundHidden is false afterwards,
    // the hollow dot must come from the waiting flag.
    w().commandsFamily().revealPlayground();
    w().setWaitingIncomingBeat(true);
    loop.runPending();
    EXPECT_FALSE(snap().isPlaygroundHidden);
    EXPECT_EQ(snap().title, "○ 77");

    w().setWaitingIncomingBeat(false);
    loop.runPending();
    EXPECT_EQ(snap().title, "● 77");
}

TEST_F(SnapshotTest, ThePauseEndsWhenItsTimeHasPassed) {
    build();
    idleMonitor->pauseReminders(MacIdleMonitor::PauseSpan::oneHour);
    loop.runPending();
    EXPECT_TRUE(snap().isReminderPaused);
    EXPECT_TRUE(snap().nextReminderText.starts_with("暂停到 ")) << snap().nextReminderText;

    // An hour and a bit later the next tick's rebuild sees the pause over.
    loop.setEpochMillis(loop.epochMillis() + 3'700'000);
    // The clock now stands 3,700,000 ms on, 100 seconds past the hour's 3,600,000. Moving it does
    // not rebuild the snapshot, so a tick has to follow.
    systemIdle.idle = 1.0;
    idleMonitor->tick();
    loop.runPending();
    EXPECT_FALSE(snap().isReminderPaused);
    // The prefix lacks the trailing space of the check above, so the pause text fails here with or
    // without it.
    EXPECT_FALSE(snap().nextReminderText.starts_with("暂停到")) << snap().nextReminderText;
}

struct KeyCase {
    WandModifierKey key;
    const char* name;
};

class ModifierKeyName : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ModifierKeyName, NamesTheKeyAsThisDesktopDoes) {
    EXPECT_EQ(MacMenuModel::modifierKeyName(GetParam().key), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Keys, ModifierKeyName,
                         ::testing::Values(KeyCase{WandModifierKey::option, "Alt"},
                                           KeyCase{WandModifierKey::control, "Ctrl"},
                                           KeyCase{WandModifierKey::command, "Super"},
                                           KeyCase{WandModifierKey::shift, "Shift"}));

TEST_F(SnapshotTest, TodaysTalliesComeFromTheDayRecord) {
    build();
    EXPECT_EQ(snap().todayTally, MacTodayTally{});
    const std::int64_t now = loop.epochMillis();
    WidgetSnapshot::update(widgets, suites.appGroupDefaults(), now, false,
                           [&](WidgetDraft& d) { d.recordDrink(std::nullopt, 8, 2, 500, now); });
    presence.willChange.set(presence.willChange.value() + 1);
    loop.runPending();
    EXPECT_EQ(snap().todayTally.drink, 2);
    EXPECT_EQ(snap().todayTally.waterML, 500);

    // Tomorrow that record no longer counts.
    loop.setEpochMillis(now + 86'400'000);
    // The jump of 86,400,000 ms is exactly one day. The record is not erased; its day no longer
    // matches the clock, so the tally reads as empty.
    presence.willChange.set(presence.willChange.value() + 1);
    loop.runPending();
    EXPECT_EQ(snap().todayTally, MacTodayTally{});
}

TEST_F(SnapshotTest, ANewWalletShowsNothingEarnedOfTheDaysCapNoUpdateAndNoPairing) {
    // The one value set by hand here. The other expectations are what the snapshot holds when the
    // test has stored nothing, such as 0 fish of a daily 8.
    presence.followYou = true;
    build();
    EXPECT_EQ(snap().fishBalance, 0);
    EXPECT_EQ(snap().fishTodayAwarded, 0);
    EXPECT_EQ(snap().fishTodayCap, 8);
    EXPECT_FALSE(snap().fishPaused);
    EXPECT_FALSE(snap().hasUpdateBadge);
    EXPECT_FALSE(snap().isCloudPaired);
    EXPECT_TRUE(snap().followYouEnabled);
    EXPECT_TRUE(snap().hasSnacks);
    EXPECT_FALSE(snap().recommendLinkCopied);
    EXPECT_FALSE(snap().isManualWandActive);
}

}  // namespace
}  // namespace nappaw::test
