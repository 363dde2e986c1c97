/*
 * Drives the onboarding footer model through its public calls and checks what reaches the stores,
 * the login item, the browser hook and the root model. Each test first prepares the fixture's
 * fakes, then calls build(), which wires one root model and one footer to them, then enters an act
 * and acts on the footer. Results come back by two ways: the footer's and model's own state, and
 * the fixture's recording vectors. Time stands still unless a test advances the manual loop, so
 * stored stamps can be compared exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/OnboardingFooter.hpp"
#include "platform/fake/FakeLoginItem.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"

namespace nappaw {
namespace {

// Keeps the kinds in call order, so a test can check the sequence as well as the count.
// available() answers false, yet the tests still expect reloads here: the coordinator must pass
// them on regardless of that answer.
class CountingCenter final : public WidgetTimelineCenter {
public:
    bool available() const override { return false; }
    void reloadTimelines(std::string_view kind) override { reloads.emplace_back(kind); }
    std::vector<std::string> reloads;
};

// The footer over memory suites (an app group of its own), the real widget updates and
// reloads, a fake login item and recorders of pushes, opened pages and cues.
class OnboardingFooterTest : public ::testing::Test {
protected:
    // This fixed clock value is what later appears as modifiedAt in milliseconds and as the last
    // reload time in seconds.
    OnboardingFooterTest() { loop.setEpochMillis(1'766'000'000'000); }

    // Called by the tests rather than run as setup, because the login status must be in place
    // before the footer reads its first value. A test may call it again to get a fresh model and
    // footer over the same stores and fakes.
    void build(bool replay = false) {
        model = std::make_unique<MacOnboardingRootModel>(MacOnboardingRootModel::Setup{
            .runLoop = loop,
            .forceReplay = replay,
            .windowSize = {780, 680},
            .onBreakoutLaunch = {},
            .onDismissSkip = {},
            .playCue = [this](std::string_view cue, bool) { cues.emplace_back(cue); },
            .trackStep = {},
            .pointer = nullptr,
            .applicationIsActive = {},
        });
        // The footer keeps looking at this same services object: tests replace its widgets or
        // customPetSite after build() and expect the next call to use the new value.
        services.loginItem = &login;
        services.widgets = &widgets;
        services.pushReminderSettings = [this](const ReminderSettings& s) { pushes.push_back(s); };
        services.openURL = [this](const std::string& url) { opened.push_back(url); };
        services.customPetSite = "https://lumaro.example";
        // Asked at the time of use, so assigning the language member is enough to change the
        // answer.
        services.firstPreferredLanguage = [this] { return language; };
        footer = std::make_unique<OnboardingFooterModel>(*model, loop, services);
    }

    // Gives nullopt both when the suite has no record and when the record cannot be decoded.
    static std::optional<ReminderSettings> storedIn(const Defaults& suite) {
        const auto record = suite.record(ReminderSettings::kDefaultsKey);
        if (!record) return std::nullopt;
        return ReminderSettings::decode(*record);
    }
    // The minutes stored in both suites (they must agree), or -1.
    std::int64_t storedMinutes() const {
        // The whole settings are compared, not just the minutes, so a difference in another field
        // or in the stamp also fails the test. A record in only one suite counts as nothing stored
        // and gives -1.
        const auto shared = storedIn(suites.appGroupDefaults());
        const auto standardCopy = storedIn(suites.standardDefaults());
        if (!shared || !standardCopy) return -1;
        EXPECT_EQ(*shared, *standardCopy);
        return shared->sedentaryMinutes;
    }

    // Declaration order matters from here on: the suites refer to standard, the coordinator to the
    // suites, loop and center, and the widget context to the coordinator. Members are destroyed in
    // reverse, so the footer goes first, then the model, then what they use.
    ManualRunLoop loop;
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    CountingCenter center;
    WidgetReloadCoordinator reloads{suites, loop, center};
    WidgetContext widgets{suites, Calendar::fixed("UTC"), reloads};
    FakeLoginItem login;
    OnboardingFooterServices services;
    std::string language = "zh-Hans-CN";
    std::vector<ReminderSettings> pushes;
    std::vector<std::string> opened;
    std::vector<std::string> cues;
    std::unique_ptr<MacOnboardingRootModel> model;
    std::unique_ptr<OnboardingFooterModel> footer;
};

// MARK: Sedentary question

TEST_F(OnboardingFooterTest, LeavingUntouchedStoresTheMidChoiceOnceEverywhere) {
    // Values that the footer must carry over, with a stamp older than the loop's clock so that the
    // new stamp is visible as a change.
    ReminderSettings earlier;
    earlier.drinkGoal = 11;
    earlier.sedentaryEnabled = false;
    earlier.modifiedAt = 1'765'000'000'000;
    earlier.save(standard, suites);
    build();
    model->enterSedentaryQA();
    // Drops the cues of entering the act, so that cues.front() below is the first one played by
    // leaving it.
    cues.clear();

    footer->finishSedentary();

    EXPECT_EQ(storedMinutes(), 45);
    const auto stored = storedIn(suites.appGroupDefaults());
    EXPECT_EQ(stored->modifiedAt, 1'766'000'000'000);
    // Only the interval and its stamp change.
    EXPECT_EQ(stored->drinkGoal, 11);
    EXPECT_FALSE(stored->sedentaryEnabled);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0], *stored);
    // The widgets' state took the settings, and the reload ended with the forced one.
    ASSERT_GE(center.reloads.size(), 3u);
    // Only the last three are compared, since storing the settings may already have caused
    // reloads. The size check above keeps end() - 3 inside the vector.
    EXPECT_EQ(std::vector<std::string>(center.reloads.end() - 3, center.reloads.end()),
              (std::vector<std::string>{"PelkoToday", "PelkoWater", "PelkoStretch"}));
    // This key holds seconds: 1'766'000'000'000 ms on the loop's clock becomes 1'766'000'000.0.
    EXPECT_EQ(suites.appGroupDefaults().number(WidgetReloadCoordinator::kLastReloadAtKey), 1'766'000'000.0);
    EXPECT_TRUE(footer->state()->sitCommitted);
    EXPECT_EQ(model->state()->act, OnboardingAct::futureAndCustom);
    EXPECT_EQ(cues.front(), "petCalled");
}

TEST_F(OnboardingFooterTest, EveryChoiceStoresAndTheLastWinsThenLeavingStoresNothingMore) {
    build();
    model->enterSedentaryQA();
    // Entering the act may move the token itself, so the test measures the difference: two choices
    // must add exactly 2.
    const int tokenBefore = model->state()->sitPlayToken;
    cues.clear();

    footer->chooseSitInterval("short");
    EXPECT_EQ(storedMinutes(), 30);
    footer->chooseSitInterval("long");
    EXPECT_EQ(storedMinutes(), 60);
    EXPECT_EQ(footer->state()->sitChoice, "long");
    EXPECT_EQ(footer->state()->sitNumberText, "60");
    EXPECT_EQ(model->state()->sitClip, "raz77_knead");
    EXPECT_EQ(model->state()->sitPlayToken, tokenBefore + 2);
    EXPECT_EQ(model->state()->lineText, "这么能坐？那到点我可要坐你键盘上了。");
    EXPECT_EQ(cues, (std::vector<std::string>{"ballFlick", "ballFlick"}));
    // One push for each choice, in order, even though the second replaces the first in the stores.
    // The fatal check guards the indexing that follows.
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0].sedentaryMinutes, 30);
    EXPECT_EQ(pushes[1].sedentaryMinutes, 60);

    // A choice has already been stored, so leaving must not write the default 45 over the 60 or
    // push again.
    footer->finishSedentary();
    EXPECT_EQ(pushes.size(), 2u);
    EXPECT_EQ(storedMinutes(), 60);
    // Back in the act later in the same showing: the choice is remembered.
    model->enterSedentaryQA();
    footer->finishSedentary();
    EXPECT_EQ(pushes.size(), 2u);
}

TEST_F(OnboardingFooterTest, AReplayShowsChoicesButStoresNothing) {
    build(/*replay=*/true);
    model->enterSedentaryQA();
    footer->chooseSitInterval("short");
    EXPECT_EQ(footer->state()->sitNumberText, "30");
    EXPECT_EQ(model->state()->lineText, "行，半小时一到我就来盯着你。");
    footer->finishSedentary();
    // The key must be absent altogether; a record with default values would also be a write.
    EXPECT_FALSE(suites.appGroupDefaults().contains(ReminderSettings::kDefaultsKey));
    EXPECT_FALSE(standard.contains(ReminderSettings::kDefaultsKey));
    EXPECT_TRUE(pushes.empty());
    EXPECT_TRUE(center.reloads.empty());
}

TEST_F(OnboardingFooterTest, WithoutAnAppGroupSuiteTheStandardSuiteTakesEverything) {
    MemoryDefaults onlyStandard;
    // A null group suite makes appGroupDefaults() and standardDefaults() no longer two stores: the
    // single standard one has to receive the settings.
    AppGroupSuite noGroup(onlyStandard, nullptr);
    WidgetReloadCoordinator noGroupReloads{noGroup, loop, center};
    WidgetContext noGroupWidgets{noGroup, Calendar::fixed("UTC"), noGroupReloads};
    build();
    services.widgets = &noGroupWidgets;
    // Called directly, without entering the act, to test the storing step by itself.
    footer->storeSedentaryMinutes(60);
    ASSERT_TRUE(storedIn(onlyStandard).has_value());
    EXPECT_EQ(storedIn(onlyStandard)->sedentaryMinutes, 60);
    EXPECT_EQ(pushes.size(), 1u);
}

// MARK: Launch at login

TEST_F(OnboardingFooterTest, SwitchStartsFromTheItemAndFollowsSuccessfulChanges) {
    // Set before build(), because the switch takes its first value from the login item.
    login.setStatus(LoginItem::Status::enabled);
    build();
    EXPECT_TRUE(footer->launchAtLogin().value());
    footer->setLaunchAtLogin(false);
    EXPECT_EQ(login.unregisterCalls, 1);
    EXPECT_FALSE(footer->launchAtLogin().value());
    footer->setLaunchAtLogin(true);
    EXPECT_EQ(login.registerCalls, 1);
    EXPECT_TRUE(footer->launchAtLogin().value());
    EXPECT_EQ(cues, (std::vector<std::string>{"bodyTap", "bodyTap"}));
}

TEST_F(OnboardingFooterTest, ARefusedChangeShowsTheRealStatusAndTellsTheUser) {
    struct Case {
        LoginItem::Status initial;
        bool asked;
        bool shownAfter;
    };
    // Both directions are tried: switching on from off must end at off, and switching off from on
    // must end at on.
    for (const Case c : {Case{LoginItem::Status::notRegistered, true, false},
                         Case{LoginItem::Status::enabled, false, true}}) {
        login.setStatus(c.initial);
        build();
        model->enterSedentaryQA();
        std::vector<bool> shown;
        // Subscribing does not report the current value, so the first case records exactly {true,
        // false}: the click, then the return.
        auto sub = footer->launchAtLogin().subscribe([&shown](bool on) { shown.push_back(on); });
        login.failNext = "session refused";
        footer->setLaunchAtLogin(c.asked);
        EXPECT_EQ(footer->launchAtLogin().value(), c.shownAfter);
        EXPECT_EQ(footer->state()->launchAtLogin, c.shownAfter);
        // The switch moved with the click and came back, so a bound switch ends right too.
        EXPECT_EQ(shown, (std::vector<bool>{c.asked, c.shownAfter}));
        EXPECT_EQ(model->state()->lineText, "没改成功，可在桌面环境的「自动启动」设置里手动开启。");
    }
}

// MARK: Custom-pet page

TEST_F(OnboardingFooterTest, CustomPageTakesTheLanguagePathOnAnHttpsSite) {
    build();
    model->enterFutureAndCustom();
    // The address is the site, a language part and "custom/". A final slash on the site is not
    // doubled and a site path is kept. The region can decide the language part: en-HK gives zh-hk.
    // An unknown or empty language gives no part at all. Rows with nullopt are sites that must
    // yield no address: not https, no host, or with a space, query or user name.
    const struct {
        const char* site;
        const char* lang;
        std::optional<std::string> url;
    } cases[] = {
        {"https://lumaro.example", "zh-Hans-CN", "https://lumaro.example/zh/custom/"},
        {"https://lumaro.example/", "zh-Hant-TW", "https://lumaro.example/zh-hant/custom/"},
        {"https://lumaro.example/app", "en-HK", "https://lumaro.example/app/zh-hk/custom/"},
        {"https://lumaro.example", "", "https://lumaro.example/custom/"},
        {"", "zh", std::nullopt},
        {"http://lumaro.example", "zh", std::nullopt},
        {"https://", "zh", std::nullopt},
        {"https://lumaro.example/a b", "zh", std::nullopt},
        {"https://lumaro.example?x=1", "zh", std::nullopt},
        {"https://user@evil.example", "zh", std::nullopt},
        {"javascript:alert(1)", "zh", std::nullopt},
    };
    for (const auto& c : cases) {
        services.customPetSite = c.site;
        language = c.lang;
        EXPECT_EQ(footer->customPageURL(), c.url) << c.site << " " << c.lang;
    }
    services.customPetSite = "https://lumaro.example";
    language = "fr-FR";
    cues.clear();
    footer->openCustomPage();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://lumaro.example/custom/"}));
    EXPECT_EQ(cues, (std::vector<std::string>{"drinkLogged"}));

    // Without a site the call must do nothing, so the count stays at the one page opened before.
    services.customPetSite.clear();
    footer->openCustomPage();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(footer->customPageAvailable());
}

// MARK: Buttons

TEST_F(OnboardingFooterTest, ReleaseNowOpensTheBoxThenGoesToThePetTest) {
    build();
    model->enterUnbox();
    // The same button has two meanings: with the box closed it only opens it and the act stays;
    // with the box open it moves on.
    footer->releaseNow();
    EXPECT_TRUE(model->state()->unboxOpened);
    EXPECT_EQ(model->state()->act, OnboardingAct::unbox);
    footer->releaseNow();
    EXPECT_EQ(model->state()->act, OnboardingAct::petTest);
}

TEST_F(OnboardingFooterTest, LeavingTheWindowHangWaitsForThePerchedPet) {
    build();
    model->enterWindowHang();
    // Ignored, because the pet has not jumped yet and the footer is not enabled.
    footer->leaveWindowHang();
    EXPECT_EQ(model->state()->act, OnboardingAct::windowHang);
    model->startMiniJump();
    loop.advance(5);
    ASSERT_TRUE(model->miniFooterEnabled());
    footer->leaveWindowHang();
    // Gives a leaving that takes time the chance to finish before the act is checked.
    loop.advance(5);
    EXPECT_EQ(model->state()->act, OnboardingAct::typing);
}

}  // namespace
}  // namespace nappaw
