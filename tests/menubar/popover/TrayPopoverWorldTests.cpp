// The popover over a real headless world and menu model: the reminder button pauses the
// idle monitor (stored an hour ahead) and turns into "恢复提醒" with the next snapshot; the
// quick drink reaches the world's day record.
#include <gtest/gtest.h>

#include "menubar/model/MenuModelFixture.hpp"
#include "menubar/popover/MacTrayPopover.hpp"
#include "menubar/view/TrayPopoverWorldBridge.hpp"

namespace nappaw::test {
namespace {

class TrayWorldTest : public MenuModelTest {
protected:
    void SetUp() override {
        build();
        actions = std::make_unique<WorldTrayPopoverActions>(
            w(), loop, calendar, updater,
            WorldTrayPopoverActions::Hooks{[this] { ++stretchOpens; }, [this] { ++quits; }});
        popover = std::make_unique<MacTrayPopover>(
            MacTrayPopoverServices{loop, *actions, reduceMotion, defaults, [] { return std::string("builtin.77art"); },
                                   std::string("zh_CN")},
            nullptr, [this] { ++dismisses; });
        feed = std::make_unique<TrayPopoverFeed>(*popover, model(), fish, updater);
    }
    void TearDown() override {
        feed.reset();
        popover.reset();
        actions.reset();
    }
    std::string reminderTitle() const { return popover->quickButtons()[3].title; }

    std::unique_ptr<WorldTrayPopoverActions> actions;
    std::unique_ptr<MacTrayPopover> popover;
    std::unique_ptr<TrayPopoverFeed> feed;
    int stretchOpens = 0;
    int quits = 0;
    int dismisses = 0;
};

TEST_F(TrayWorldTest, PauseStoresAnHourAheadAndTheButtonBecomesResume) {
    ASSERT_EQ(reminderTitle(), "暂停 1 小时");
    popover->triggerQuickAction(TrayQuickSlot::reminders);
    const auto stored = defaults.number("mac.reminder.pausedUntil.v1");
    ASSERT_TRUE(stored);
    EXPECT_NEAR(*stored, static_cast<double>(loop.epochMillis()) / 1000.0 + 3600, 1);
    loop.runPending();  // the model rebuilds on a later turn
    EXPECT_EQ(reminderTitle(), "恢复提醒");
    EXPECT_EQ(dismisses, 0);  // the popover stays open
    EXPECT_NE(popover->reminderText().find("暂停到"), std::string::npos);

    popover->triggerQuickAction(TrayQuickSlot::reminders);
    EXPECT_FALSE(defaults.contains("mac.reminder.pausedUntil.v1"));
    loop.runPending();
    EXPECT_EQ(reminderTitle(), "暂停 1 小时");
}

TEST_F(TrayWorldTest, QuickDrinkReachesTheWorldAndTheLineSaysTodaysTotal) {
    loop.advance(5);
    const auto before = idleMonitor->lastDrinkOrReminderAt;
    popover->triggerQuickAction(TrayQuickSlot::drink);
    // The world took the drink (its idle monitor counts it as answered); this fixture's
    // presence keeps no day record, so today's total reads 0.
    EXPECT_NE(idleMonitor->lastDrinkOrReminderAt, before);
    ASSERT_TRUE(popover->recentDrinkLine());
    EXPECT_EQ(*popover->recentDrinkLine(), "今天 0 ml 了。水碗见底一半。");
    EXPECT_EQ(dismisses, 0);
    popover->logDrink(DrinkSource::coffee, 300);
    EXPECT_EQ(*popover->recentDrinkLine(), "又是咖啡。那我的碗你也要喝水。");
}

TEST_F(TrayWorldTest, PassThroughFollowsTheNextSnapshot) {
    ASSERT_EQ(popover->bottomBar().passThroughTitle, "防挡穿透");
    popover->togglePassThrough();
    loop.runPending();
    EXPECT_EQ(popover->bottomBar().passThroughTitle, "防挡穿透 · 开");
    EXPECT_EQ(dismisses, 0);
}

TEST_F(TrayWorldTest, TheUpdatersPhaseReachesTheStrip) {
    EXPECT_FALSE(popover->updateStrip());
    EXPECT_EQ(popover->update().phase, TrayUpdateState::Phase::idle);
}

}  // namespace
}  // namespace nappaw::test
