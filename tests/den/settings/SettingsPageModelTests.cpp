// The page's behaviour over the den's router and view state: tab choice and the scroll
// reset token, the scrolled flag, and the appear and disappear duties.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/MacSettingsPageModel.hpp"
#include "paper/PaperFeedback.hpp"
#include "platform/LoginItem.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {
namespace {

class SettingsFixedLoginItem final : public LoginItem {
public:
    // The status follows the flag at each call, so a test can switch the login item between two
    // appearances.
    Status status() const override { return enabled ? Status::enabled : Status::notRegistered; }
    // Registering and unregistering report success but leave the flag alone; the test sets it
    // directly.
    std::expected<void, Error> registerItem() override { return {}; }
    std::expected<void, Error> unregisterItem() override { return {}; }
    bool enabled = false;
};

class SettingsPageModelTest : public ::testing::Test {
protected:
    SettingsPageModelTest()
        : suites(standard, std::make_unique<MemoryDefaults>()),
          state(MacDenViewState::Inputs{suites, kNow, false}),
          feedback([] {}, [this] { ++taps; }) {}

    // Built on first use, so a test can change withLoginItem beforehand; that choice is taken
    // once, here. The pet name is fetched through a callback instead, so later changes to petName
    // are seen.
    MacSettingsPageModel& model() {
        if (!model_) {
            model_ = std::make_unique<MacSettingsPageModel>(MacSettingsPageModel::Services{
                router, state, suites, [] { return kNow; }, [this] { return petName; },
                withLoginItem ? &loginItem : nullptr, [this] { ++authorizationRefreshes; }, &feedback});
        }
        return *model_;
    }

    // A fixed clock, so that stored settings can be dated just before now.
    static constexpr std::int64_t kNow = 1'800'000'000'000;
    MemoryDefaults standard;
    AppGroupSuite suites;
    MacDenRouter router;
    MacDenViewState state;
    PaperFeedbackCallbacks feedback;
    SettingsFixedLoginItem loginItem;
    bool withLoginItem = true;
    std::string petName = "团子";
    int taps = 0;
    int authorizationRefreshes = 0;

private:
    // Declared last and so destroyed first, while the router, state and feedback it refers to
    // still exist.
    std::unique_ptr<MacSettingsPageModel> model_;
};

TEST_F(SettingsPageModelTest, AnotherTabBecomesTheRoutersAndResetsTheScrolledFlag) {
    model();
    state.isSettingsContentScrolled.set(true);
    model().selectSettingsTab(MacSettingsTab::care);
    EXPECT_EQ(router.settingsTab.value(), MacSettingsTab::care);
    // A change of tab leaves the token alone; it is raised when the chosen tab is pressed again.
    EXPECT_EQ(state.settingsScrollResetToken.value(), 0);
    EXPECT_FALSE(state.isSettingsContentScrolled.value());
    EXPECT_EQ(taps, 1);
}

TEST_F(SettingsPageModelTest, TheChosenTabAgainRaisesTheTokenEachTime) {
    model();
    // Set on the router directly, so both presses below meet a tab that is already chosen and no
    // tap is counted for this step.
    router.settingsTab.set(MacSettingsTab::syncPro);
    state.isSettingsContentScrolled.set(true);
    model().selectSettingsTab(MacSettingsTab::syncPro);
    model().selectSettingsTab(MacSettingsTab::syncPro);
    EXPECT_EQ(router.settingsTab.value(), MacSettingsTab::syncPro);
    EXPECT_EQ(state.settingsScrollResetToken.value(), 2);
    // The flag follows the offset report, not the token.
    EXPECT_TRUE(state.isSettingsContentScrolled.value());
    EXPECT_EQ(taps, 2);
}

TEST_F(SettingsPageModelTest, WithoutFeedbackATabPressStillWorks) {
    // Each optional service is left empty: clock, name, login item, permission refresh and
    // feedback.
    auto bare = std::make_unique<MacSettingsPageModel>(
        MacSettingsPageModel::Services{router, state, suites, {}, {}, nullptr, {}, nullptr});
    bare->selectSettingsTab(MacSettingsTab::more);
    EXPECT_EQ(router.settingsTab.value(), MacSettingsTab::more);
}

TEST_F(SettingsPageModelTest, ScrolledFlagFlipsPastTwoPointsAndIsWrittenOnlyOnChange) {
    model();
    int writes = 0;
    // Counts notices of the flag, to tell a real change from the same value being written again.
    const Subscription sub = state.isSettingsContentScrolled.subscribe([&](const bool&) { ++writes; });
    std::vector<bool> seen;
    // Walks down past the threshold and back. -3 turns the flag on, -4 and -120 keep it on, and
    // the return to -2 turns it off, because the threshold itself counts as unscrolled.
    for (const double y : {0.0, -1.0, -2.0, -3.0, -4.0, -120.0, -2.0, 0.0, 12.0}) {
        model().updateSettingsScrolled(y);
        seen.push_back(state.isSettingsContentScrolled.value());
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, true, true, true, false, false, false}));
    // Nine reports give two notices: on at -3, off at -2.
    EXPECT_EQ(writes, 2);
}

TEST_F(SettingsPageModelTest, AppearReadsTheStoredSettingsNameLoginItemAndPermission) {
    ReminderSettings stored;
    stored.sedentaryMinutes = 35;
    // Dated a second before the model's clock, so the stored settings are not from the future.
    stored.modifiedAt = kNow - 1000;
    stored.save(suites.appGroupDefaults(), suites);
    loginItem.enabled = true;
    // The flag and the draft start out wrong, so the checks after the appearance prove that both
    // were overwritten.
    state.isSettingsContentScrolled.set(true);
    state.petNameDraft.set("没保存的名字");

    model().settingsPageDidAppear();

    EXPECT_FALSE(state.isSettingsContentScrolled.value());
    EXPECT_EQ(state.reminderSettings.value().sedentaryMinutes, 35);
    EXPECT_EQ(state.petNameDraft.value(), "团子");
    EXPECT_TRUE(state.launchAtLogin.value());
    EXPECT_EQ(authorizationRefreshes, 1);

    // Coming back shows what is stored now.
    loginItem.enabled = false;
    petName = "77";
    // The duties belong to each appearance, not just the first: the name, the login item and the
    // permission are asked for again.
    model().settingsPageDidDisappear();
    model().settingsPageDidAppear();
    EXPECT_EQ(state.petNameDraft.value(), "77");
    EXPECT_FALSE(state.launchAtLogin.value());
    EXPECT_EQ(authorizationRefreshes, 2);
}

TEST_F(SettingsPageModelTest, WithoutALoginItemServiceLaunchAtLoginReadsOff) {
    withLoginItem = false;
    // Starts at true, so reading false afterwards shows that the appearance wrote it and did not
    // just leave a default.
    state.launchAtLogin.set(true);
    model().settingsPageDidAppear();
    EXPECT_FALSE(state.launchAtLogin.value());
}

TEST_F(SettingsPageModelTest, WithoutASuiteOfItsOwnTheStandardSettingsAreRead) {
    MemoryDefaults alone;
    // With no suite of its own, the group has just the standard defaults to read from. The
    // settings are saved there and have to come back through the page.
    AppGroupSuite standardOnly(alone, nullptr);
    MacDenViewState own(MacDenViewState::Inputs{standardOnly, kNow, false});
    ReminderSettings stored;
    stored.sedentaryEnabled = false;
    stored.modifiedAt = kNow - 1000;
    stored.save(alone, standardOnly);
    MacSettingsPageModel page(MacSettingsPageModel::Services{router, own, standardOnly, [] { return kNow; }, {},
                                                             nullptr, {}, nullptr});
    page.settingsPageDidAppear();
    EXPECT_FALSE(own.reminderSettings.value().sedentaryEnabled);
}

TEST_F(SettingsPageModelTest, LeavingResetsTheScrolledFlag) {
    model();
    model().updateSettingsScrolled(-40);
    // Makes sure that there is a raised flag for the disappearance to reset.
    ASSERT_TRUE(state.isSettingsContentScrolled.value());
    model().settingsPageDidDisappear();
    EXPECT_FALSE(state.isSettingsContentScrolled.value());
}

}  // namespace
}  // namespace nappaw
