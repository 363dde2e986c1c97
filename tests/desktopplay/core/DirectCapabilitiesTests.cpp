// The desktop-play switches in the standard defaults, the combined rules, and the
// permissions re-read through the platform interface (fake) on a virtual run loop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "base/Defaults.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

using Caps = MacDirectCapabilities;

// Counts writes, so "assigning the same value writes nothing" can be seen.
class CountingDefaults final : public Defaults {
public:
    // Everything is forwarded to the MemoryDefaults below. Only set raises the counter, so a
    // remove would not show up in writes.
    std::shared_ptr<const nlohmann::json> value(std::string_view key) const override { return store.value(key); }
    void set(std::string_view key, const nlohmann::json& value) override {
        ++writes;
        store.set(key, value);
    }
    void remove(std::string_view key) override { store.remove(key); }
    std::vector<std::string> keys() const override { return store.keys(); }

    MemoryDefaults store;
    int writes = 0;
};

// Getter and setter are member pointers, so one test body serves all the switches. A new switch
// needs a row in kSwitches and no new test.
struct SwitchCase {
    std::string_view key;
    bool defaultOn;
    const Published<bool>& (Caps::*get)() const;
    void (Caps::*set)(bool);
};

// The keys are what users' stored settings hang on, so changing one here and in the class would
// lose the saved choice. Only the typing companion is on by default.
const SwitchCase kSwitches[] = {
    {"mac.direct.play.typingCompanion.enabled.v1", true, &Caps::typingCompanionEnabled,
     &Caps::setTypingCompanionEnabled},
    {"mac.direct.play.uiStepping.enabled.v1", false, &Caps::uiSteppingEnabled, &Caps::setUiSteppingEnabled},
    {"mac.direct.play.desktopIconPlay.enabled.v1", false, &Caps::desktopIconPlayEnabled,
     &Caps::setDesktopIconPlayEnabled},
    {"mac.direct.play.progressWatch.enabled.v1", false, &Caps::progressWatchEnabled, &Caps::setProgressWatchEnabled},
    {"mac.direct.play.audioReact.enabled.v1", false, &Caps::audioReactEnabled, &Caps::setAudioReactEnabled},
    {"mac.direct.play.dockPatrol.enabled.v1", false, &Caps::dockPatrolEnabled, &Caps::setDockPatrolEnabled},
};

class DirectSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(DirectSwitch, AbsentOrGarbageReadsTheDefaultAndStoredBoolsHold) {
    const SwitchCase& c = GetParam();
    // Builds a Caps for the one read and returns the bool by value, so nothing refers to the
    // temporary after the call. Each call therefore shows what a fresh start would read from the
    // store.
    const auto read = [&](Defaults* d) { return (Caps(d).*c.get)().value(); };

    CountingDefaults fresh;
    EXPECT_EQ(read(&fresh), c.defaultOn);
    // Without a store the switches still have their defaults.
    EXPECT_EQ(read(nullptr), c.defaultOn);
    EXPECT_EQ(fresh.writes, 0) << "construction writes nothing";
    EXPECT_TRUE(fresh.keys().empty());

    // Values of another kind read as their Bool conversion, whatever the switch's default.
    const std::pair<nlohmann::json, bool> converted[] = {
        {nlohmann::json("YES"), true},  {nlohmann::json("true"), true},   {nlohmann::json(" 12"), true},
        {nlohmann::json(1), true},      {nlohmann::json(-0.5), true},     {nlohmann::json("no"), false},
        {nlohmann::json("0"), false},   {nlohmann::json(""), false},      {nlohmann::json(0), false},
        {nlohmann::json(nullptr), false}, {nlohmann::json::object({{"on", true}}), false},
        {nlohmann::json::array({true}), false}};
    // The false rows matter most for the typing companion, whose default is on. A stored null,
    // object or array is a value and reads as off; only a missing key falls back to the default.
    for (const auto& [stored, on] : converted) {
        MemoryDefaults d;
        d.set(c.key, stored);
        EXPECT_EQ(read(&d), on) << stored.dump();
    }
    // Both values are stored for each switch, so one of the two always differs from the default
    // and cannot be mistaken for it.
    for (const bool stored : {true, false}) {
        MemoryDefaults d;
        d.setBool(c.key, stored);
        EXPECT_EQ(read(&d), stored);
    }
}

TEST_P(DirectSwitch, AChangeIsStoredOnceAndPublishedOnce) {
    const SwitchCase& c = GetParam();
    CountingDefaults d;
    {
        // The inner scope ends this object before the last check builds another one, so the value
        // read there can come only from the store.
        Caps caps(&d);
        int changes = 0;
        // Subscribing does not deliver the current value: after one real change the count is 1.
        // For the typing companion the calls are true (no change), false (one write, one notice),
        // false again (nothing).
        auto seen = (caps.*c.get)().subscribe([&](const bool&) { ++changes; });
        (caps.*c.set)(c.defaultOn);  // the same value: nothing
        EXPECT_EQ(d.writes, 0);
        (caps.*c.set)(!c.defaultOn);
        (caps.*c.set)(!c.defaultOn);
        EXPECT_EQ(d.writes, 1);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(d.boolValue(c.key), std::optional<bool>(!c.defaultOn));
    }
    EXPECT_EQ((Caps(&d).*c.get)().value(), !c.defaultOn) << "read back by the next start";
}

INSTANTIATE_TEST_SUITE_P(Switches, DirectSwitch, ::testing::ValuesIn(kSwitches),
                         [](const auto& info) {
                             // The prefix "mac.direct.play." is 16 characters long, so what
                             // remains up to the next dot is the switch's own name, such as
                             // "uiStepping". The dots must go because test names may hold only
                             // letters, digits and underscores. A key with another prefix would
                             // need a different cut.
                             const std::string_view key = info.param.key.substr(16);
                             return std::string(key.substr(0, key.find('.')));
                         });

TEST(DirectCapabilities, TheInterfacePlaysNeedTheirSwitchAndAccessibilityTheOthersOnlyTheirSwitch) {
    MemoryDefaults d;
    // With every switch on, whatever is still inactive below is held back by the missing
    // permission alone.
    for (const auto& c : kSwitches) d.setBool(c.key, true);
    FakeAccessibilityPermission permission(false);
    Caps caps(&d, &permission);
    EXPECT_FALSE(caps.isUiSteppingActive());
    EXPECT_FALSE(caps.isDesktopIconPlayActive());
    EXPECT_FALSE(caps.isProgressWatchActive());
    EXPECT_FALSE(caps.isDockPatrolActive());
    EXPECT_TRUE(caps.typingCompanionEnabled().value());
    EXPECT_TRUE(caps.audioReactEnabled().value());

    permission.setSystemState(true);
    // The fake's new state does not reach Caps by itself; the copy it publishes changes when it is
    // refreshed.
    caps.refreshPermissions();
    EXPECT_TRUE(caps.isUiSteppingActive());
    EXPECT_TRUE(caps.isDesktopIconPlayActive());
    EXPECT_TRUE(caps.isProgressWatchActive());
    EXPECT_TRUE(caps.isDockPatrolActive());

    // The permission stays granted here, so the two plays stop because of their switches, and a
    // play whose switch was left on keeps running.
    caps.setUiSteppingEnabled(false);
    caps.setDockPatrolEnabled(false);
    EXPECT_FALSE(caps.isUiSteppingActive());
    EXPECT_FALSE(caps.isDockPatrolActive());
    EXPECT_TRUE(caps.isDesktopIconPlayActive());
}

TEST(DirectCapabilities, ConstructionReadsThePermissionsAndNeverAsks) {
    // The first argument is the accessibility state, the second the screen recording state. They
    // differ so that a mix-up of the two would show.
    FakeAccessibilityPermission permission(true, false);
    Caps caps(nullptr, &permission);
    EXPECT_TRUE(caps.accessibilityGranted().value());
    EXPECT_FALSE(caps.screenRecordingGranted().value());
    // A request could bring up a prompt on the user's desktop, so constructing the object must not
    // make one.
    EXPECT_EQ(permission.requestCount(), 0);

    // Without a permission backend nothing is granted.
    Caps none(nullptr);
    // A missing backend reads as not granted, and both requesting and refreshing must cope with
    // the null pointer.
    EXPECT_FALSE(none.accessibilityGranted().value());
    EXPECT_FALSE(none.screenRecordingGranted().value());
    EXPECT_FALSE(none.requestAccessibility());
    none.refreshPermissions();
    EXPECT_FALSE(none.accessibilityGranted().value());
}

TEST(DirectCapabilities, RefreshPublishesOnlyRealChanges) {
    FakeAccessibilityPermission permission(false, true);
    Caps caps(nullptr, &permission);
    // Both subscriptions raise the same counter, so a stray notice from screen recording would
    // spoil the expected numbers too.
    int changes = 0;
    auto a = caps.accessibilityGranted().subscribe([&](const bool&) { ++changes; });
    auto s = caps.screenRecordingGranted().subscribe([&](const bool&) { ++changes; });
    caps.refreshPermissions();
    caps.refreshPermissions();
    EXPECT_EQ(changes, 0);
    // The backend is asked on each refresh even though nothing was published. Construction reads
    // the state without a refresh, or the count would be 3.
    EXPECT_EQ(permission.refreshCount(), 2);

    permission.setSystemState(true);
    caps.refreshPermissions();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(caps.accessibilityGranted().value());
    // Revoked: a state, not an error.
    permission.setSystemState(false);
    caps.refreshPermissions();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(caps.accessibilityGranted().value());
}

TEST(DirectCapabilities, AnAnswerThatArrivesLateIsPickedUpByTheNextRefresh) {
    FakeAccessibilityPermission permission(false);
    // From here on the fake holds a new state back until deliver() is called, as a backend does
    // whose answer comes over a bus. The refresh before deliver() still sees the old false, and
    // the one after it sees true.
    permission.setAnswersAtOnce(false);
    Caps caps(nullptr, &permission);
    permission.setSystemState(true);
    caps.refreshPermissions();
    EXPECT_FALSE(caps.accessibilityGranted().value());
    permission.deliver();
    caps.refreshPermissions();
    EXPECT_TRUE(caps.accessibilityGranted().value());
}

TEST(DirectCapabilities, RequestingAccessibilityTurnsItOnAndReReads) {
    FakeAccessibilityPermission permission(false);
    Caps caps(nullptr, &permission);
    int changes = 0;
    auto seen = caps.accessibilityGranted().subscribe([&](const bool&) { ++changes; });
    // A backend that answers at once is read again inside the request, so the grant is both
    // returned and published without a separate refresh.
    EXPECT_TRUE(caps.requestAccessibility());
    EXPECT_EQ(permission.requestCount(), 1);
    EXPECT_TRUE(caps.accessibilityGranted().value());
    EXPECT_EQ(changes, 1);

    // Already granted: answers true and publishes nothing.
    EXPECT_TRUE(caps.requestAccessibility());
    EXPECT_EQ(changes, 1);

    // A desktop that refuses, or answers later: false now, the grant comes with a refresh.
    FakeAccessibilityPermission slow(false);
    // false here means "not granted yet" and not "refused". A caller cannot tell the two apart
    // from the return value and has to keep refreshing.
    slow.setAnswersAtOnce(false);
    Caps later(nullptr, &slow);
    EXPECT_FALSE(later.requestAccessibility());
    slow.deliver();
    later.refreshPermissions();
    EXPECT_TRUE(later.accessibilityGranted().value());

    FakeAccessibilityPermission refusing(false);
    // The request is made but changes nothing, so the state read afterwards is still false.
    refusing.setRequestGrants(false);
    Caps refused(nullptr, &refusing);
    EXPECT_FALSE(refused.requestAccessibility());
    EXPECT_FALSE(refused.accessibilityGranted().value());
}

// The interval passed to startSettingsPolling and the one the timer must really keep, both in
// seconds.
struct PollCase {
    double requested;
    double expectedInterval;
};

class SettingsPoll : public ::testing::TestWithParam<PollCase> {};

TEST_P(SettingsPoll, RefreshesAtOnceThenEveryIntervalNeverFasterThanHalfASecond) {
    ManualRunLoop loop;
    FakeAccessibilityPermission permission(false);
    Caps caps(nullptr, &permission, &loop);
    const double interval = GetParam().expectedInterval;
    caps.startSettingsPolling(GetParam().requested);
    EXPECT_TRUE(caps.isSettingsPolling());
    // The first refresh comes from the start call itself, before the loop has moved, so a card
    // that has just opened does not show an old state for a whole interval.
    EXPECT_EQ(permission.refreshCount(), 1);
    // Stopping 0.01 s short of the interval and then stepping over it pins the moment of the
    // refresh from both sides. For a requested 0.2 s the interval is 0.5 s: nothing at 0.49, a
    // refresh at 0.5.
    loop.advance(interval - 0.01);
    EXPECT_EQ(permission.refreshCount(), 1);
    loop.advance(0.01);
    EXPECT_EQ(permission.refreshCount(), 2);
    loop.advance(interval);
    EXPECT_EQ(permission.refreshCount(), 3);
    caps.stopSettingsPolling();
    EXPECT_FALSE(caps.isSettingsPolling());
    // Ten intervals without a refresh show that the timer is gone and not merely late.
    loop.advance(10 * interval);
    EXPECT_EQ(permission.refreshCount(), 3);
}

// Requests below 0.5 s, zero and negative ones included, are raised to 0.5 s. NaN and infinity
// cannot be compared or scheduled usefully and become 1 s.
INSTANTIATE_TEST_SUITE_P(Intervals, SettingsPoll,
                         ::testing::Values(PollCase{0.2, 0.5}, PollCase{1.0, 1.0}, PollCase{0.0, 0.5},
                                           PollCase{-3.0, 0.5}, PollCase{2.5, 2.5},
                                           PollCase{std::numeric_limits<double>::quiet_NaN(), 1.0},
                                           PollCase{std::numeric_limits<double>::infinity(), 1.0}));

TEST(DirectCapabilities, AGrantWhileTheCardPollsArrivesWithinOneIntervalAndASecondStartKeepsOneTimer) {
    ManualRunLoop loop;
    FakeAccessibilityPermission permission(false);
    Caps caps(nullptr, &permission, &loop);
    caps.startSettingsPolling(Caps::kSettingsCardPollIntervalSeconds);
    caps.startSettingsPolling(Caps::kSettingsCardPollIntervalSeconds);
    // The second start replaces the first timer, but each start refreshes at once, which makes two
    // refreshes before any time has passed.
    EXPECT_EQ(loop.pendingTimers(), 1u);
    EXPECT_EQ(permission.refreshCount(), 2);

    permission.setSystemState(true);
    loop.advance(Caps::kSettingsCardPollIntervalSeconds);
    EXPECT_TRUE(caps.accessibilityGranted().value());
    // Two refreshes from the starts and one from the timer make 3; a leftover first timer would
    // have made it 4.
    EXPECT_EQ(permission.refreshCount(), 3) << "one timer, not two";
}

TEST(DirectCapabilities, GoingAwayWhilePollingStopsThePoll) {
    ManualRunLoop loop;
    // The loop and the permission are declared outside the scope because Caps uses both through
    // pointers and they must outlive it.
    FakeAccessibilityPermission permission(false);
    {
        Caps caps(nullptr, &permission, &loop);
        caps.startSettingsPolling(1.0);
    }
    // A timer left behind would now call into a destroyed object. The count stays at the one
    // refresh made by the start.
    loop.advance(5);
    EXPECT_EQ(permission.refreshCount(), 1);
    EXPECT_EQ(loop.pendingTimers(), 0u);

    // Without a run loop the poll refreshes once and does not repeat.
    Caps unscheduled(nullptr, &permission);
    unscheduled.startSettingsPolling(1.0);
    // One refresh from the polling object above and one from this start. With no loop to repeat
    // on, the object does not report itself as polling.
    EXPECT_EQ(permission.refreshCount(), 2);
    EXPECT_FALSE(unscheduled.isSettingsPolling());
}

}  // namespace
}  // namespace nappaw
