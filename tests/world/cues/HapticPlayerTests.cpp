// The cue player and the strength chips, felt through a recording trackpad in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Defaults.hpp"
#include "linux/LinuxTrackpadHaptics.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeTrackpadHaptics.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/MacHapticPreferences.hpp"

namespace nappaw {
namespace {

using P = MacHapticPattern;
using Path = FakeTrackpadHaptics::Path;
using Tap = FakeTrackpadHaptics::Tap;

// Plays cues through the real player into a recording trackpad and compares what was felt, and
// when, with the cue tables. Time is virtual: a test stores a strength, plays a cue, advances the
// loop by hand and then reads the recorded taps. The loop, defaults, Reduce Motion setting and
// trackpad are shared by the player and the test, so a change to one of them affects the next cue.
// The chip tests add the preferences object on top of the same player, which lets them see both
// the stored values and the preview taps.
class HapticPlayerTest : public ::testing::Test {
protected:
    // Writes the strength's text name straight into the store, without the preview that choosing a
    // chip would play.
    void store(MacHapticStrength strength) {
        defaults.setString(MacHapticPreferences::kStrengthKey, rawValue(strength));
    }
    // Taps relative to the start of the test, rounded to the millisecond.
    std::vector<std::pair<double, P>> timeline() const {
        // Subtracting uptimes leaves tiny floating-point errors, so rounding is what allows the
        // exact comparisons with 0.014 or 0.139.
        std::vector<std::pair<double, P>> out;
        for (const Tap& tap : trackpad.taps) out.emplace_back(std::round((tap.uptime - start) * 1000) / 1000, tap.pattern);
        return out;
    }
    void advance(double seconds) { loop.advance(seconds); }

    // The order of these members matters: the start time, trackpad and player are built from the
    // loop, and the player also from the members between. They are destroyed in reverse, so the
    // player goes first.
    ManualRunLoop loop;
    const double start = loop.uptimeSeconds();
    MemoryDefaults defaults;
    FakeReduceMotionSetting reduceMotion;
    FakeTrackpadHaptics trackpad{&loop};
    MacHapticPlayer player{loop, &defaults, reduceMotion, trackpad};
};

TEST_F(HapticPlayerTest, ADrinkAtDistinctTapsOnItsScheduleFirstTapAtOnce) {
    store(MacHapticStrength::distinct);
    player.play(MacHapticCue::drinkLogged, false);
    EXPECT_EQ(trackpad.taps.size(), 1u);  // at once, before any time passes
    advance(1);
    using T = std::vector<std::pair<double, P>>;
    EXPECT_EQ(timeline(), (T{{0, P::generic}, {0.024, P::alignment}, {0.115, P::generic}, {0.139, P::generic}}));
    for (const Tap& tap : trackpad.taps) {
        EXPECT_EQ(tap.path, Path::actuator);
        EXPECT_EQ(tap.strength, MacHapticStrength::distinct);
    }
    // The last tap is due at 0.139 s, so nothing may still be waiting after one second.
    EXPECT_FALSE(player.hasPendingTaps());
}

TEST_F(HapticPlayerTest, UnderReduceMotionADrinkTapsOnceAndAtGentleOnceWithAlignment) {
    store(MacHapticStrength::distinct);
    reduceMotion.set(true);
    player.play(MacHapticCue::drinkLogged, false);
    advance(1);
    using T = std::vector<std::pair<double, P>>;
    // The strength is still distinct, so the one tap is the first of the table, generic, and not
    // the gentle pattern.
    EXPECT_EQ(timeline(), (T{{0, P::generic}}));

    // Clearing the record does not move the start time, so the second half checks the pattern and
    // the strength and not the timeline.
    trackpad.taps.clear();
    reduceMotion.set(false);
    store(MacHapticStrength::gentle);
    player.play(MacHapticCue::drinkLogged, true);
    advance(1);
    ASSERT_EQ(trackpad.taps.size(), 1u);
    EXPECT_EQ(trackpad.taps[0].pattern, P::alignment);
    EXPECT_EQ(trackpad.taps[0].strength, MacHapticStrength::gentle);
}

TEST_F(HapticPlayerTest, NothingPlaysWhenOffAndNothingIsAccepted) {
    store(MacHapticStrength::off);
    player.play(MacHapticCue::petCalled, true);
    advance(1);
    EXPECT_TRUE(trackpad.taps.empty());
    EXPECT_EQ(trackpad.actuateCalls, 0);
    // A cue that is off leaves no reference time, so it cannot cause a later cue to be dropped.
    EXPECT_EQ(player.lastAcceptedAt(), std::nullopt);
}

TEST_F(HapticPlayerTest, AnUnforcedCueWithinEightyMillisecondsIsDroppedNotQueued) {
    store(MacHapticStrength::distinct);
    player.play(MacHapticCue::scruffGrab, false);
    // 0.05 s is inside the 0.08 s window that an unforced cue has to wait out.
    advance(0.05);
    player.play(MacHapticCue::headPat, false);
    advance(1);
    using T = std::vector<std::pair<double, P>>;
    // Only the grab: the pat neither played nor cut the grab's later taps.
    EXPECT_EQ(timeline(), (T{{0, P::generic}, {0.022, P::alignment}, {0.048, P::generic}}));
    // A dropped cue must not move the reference. If it did, a quick stream of unforced cues could
    // keep pushing the window ahead and silence itself.
    EXPECT_EQ(player.lastAcceptedAt(), start);
}

TEST_F(HapticPlayerTest, EightyMillisecondsApartBothPlayAndTheSecondCutsTheFirstShort) {
    store(MacHapticStrength::distinct);
    player.play(MacHapticCue::drinkLogged, false);
    // The limit itself counts as far enough apart. The hover then starts at 0.08 s, and its second
    // tap comes at 0.08 + 0.016 = 0.096 s.
    advance(0.08);
    player.play(MacHapticCue::perchHover, false);
    advance(1);
    using T = std::vector<std::pair<double, P>>;
    // The drink's taps at 0.115 and 0.139 s never come.
    EXPECT_EQ(timeline(), (T{{0, P::generic}, {0.024, P::alignment}, {0.08, P::alignment}, {0.096, P::generic}}));
}

TEST_F(HapticPlayerTest, AForcedCuePlaysRightAfterAnotherAndBecomesTheNewReference) {
    store(MacHapticStrength::gentle);
    player.play(MacHapticCue::bodyTap, false);
    advance(0.01);
    player.play(MacHapticCue::scruffGrab, true);
    // Forcing skips the wait but still records the time, so the next unforced cue is measured from
    // here.
    EXPECT_EQ(player.lastAcceptedAt(), start + 0.01);
    advance(0.075);  // 0.085 s after the first cue, 0.075 s after the forced one
    player.play(MacHapticCue::headPat, false);
    using T = std::vector<std::pair<double, P>>;
    // The pat is dropped because 0.075 s is less than 0.08 s. Measured from the first cue it would
    // have been 0.085 s, and a third tap would show up here.
    EXPECT_EQ(timeline(), (T{{0, P::levelChange}, {0.01, P::alignment}}));
}

TEST_F(HapticPlayerTest, ATrackpadWithoutActuatorFallsBackToTheStandardFeedback) {
    store(MacHapticStrength::distinct);
    // From here on the fake's actuator refuses taps, which is what sends the player to the
    // standard feedback.
    trackpad.actuatorTakesTaps = false;
    player.play(MacHapticCue::ballFlick, true);
    advance(1);
    ASSERT_EQ(trackpad.taps.size(), 2u);
    // The actuator is tried again for every tap, so two taps mean two refused calls.
    EXPECT_EQ(trackpad.actuateCalls, 2);
    // A tap on the standard path is recorded with strength off, even though the cue was played at
    // distinct.
    EXPECT_EQ(trackpad.taps[0], (Tap{Path::standard, P::generic, MacHapticStrength::off, start}));
    EXPECT_EQ(trackpad.taps[1].path, Path::standard);
    EXPECT_EQ(trackpad.taps[1].pattern, P::alignment);
}

TEST_F(HapticPlayerTest, TheStrengthIsReadAnewForEveryCue) {
    player.play(MacHapticCue::petCalled, true);  // nothing stored: gentle
    store(MacHapticStrength::distinct);
    player.play(MacHapticCue::petCalled, true);
    advance(1);
    using T = std::vector<std::pair<double, P>>;
    // Both cues are forced at the same instant, so two taps sit at 0: levelChange from the gentle
    // cue and generic from the distinct one.
    EXPECT_EQ(timeline(), (T{{0, P::levelChange}, {0, P::generic}, {0.014, P::generic}}));
}

TEST_F(HapticPlayerTest, OnLinuxTheBackendIsUnavailableAndACueFeelsOfNothing) {
    LinuxTrackpadHaptics linuxTrackpad;
    EXPECT_FALSE(linuxTrackpad.available());
    // A refused tap is reported by returning false, not by failing.
    EXPECT_FALSE(linuxTrackpad.actuate(P::generic, MacHapticStrength::distinct));
    MacHapticPlayer linuxPlayer{loop, &defaults, reduceMotion, linuxTrackpad};
    store(MacHapticStrength::distinct);
    linuxPlayer.play(MacHapticCue::drinkLogged, true);
    advance(1);  // the remaining taps run and go nowhere
    EXPECT_FALSE(linuxPlayer.hasPendingTaps());
}

class HapticChipsTest : public HapticPlayerTest {
protected:
    // Built after the player and destroyed before it, since members of the derived fixture come
    // after those of the base.
    MacHapticPreferences prefs{&defaults, player};
};

TEST_F(HapticChipsTest, ChoosingGentleStoresItWithTheSwitchOnAndPreviewsOneTap) {
    // Choosing the current value again still writes both keys and plays the preview, so a fresh
    // install ends up with an explicit choice.
    prefs.setStrength(MacHapticStrength::gentle);  // already gentle on a fresh install
    EXPECT_EQ(defaults.string(MacHapticPreferences::kStrengthKey), "gentle");
    EXPECT_EQ(defaults.boolValue(MacHapticPreferences::kEnabledKey), true);
    advance(1);
    ASSERT_EQ(trackpad.taps.size(), 1u);
    EXPECT_EQ(trackpad.taps[0].pattern, P::levelChange);
}

TEST_F(HapticChipsTest, ChoosingOffStoresItPlaysNothingAndCutsARunningCueShort) {
    prefs.setStrength(MacHapticStrength::distinct);
    // Choosing distinct has just played the first preview tap. The forced drink then cuts off the
    // preview tap due at 0.014 s, which leaves only the drink's taps at 0 and 0.024 s.
    trackpad.taps.clear();
    player.play(MacHapticCue::drinkLogged, true);
    advance(0.03);  // two taps so far
    prefs.setStrength(MacHapticStrength::off);
    EXPECT_EQ(prefs.strength().value(), MacHapticStrength::off);
    EXPECT_EQ(defaults.string(MacHapticPreferences::kStrengthKey), "off");
    EXPECT_EQ(defaults.boolValue(MacHapticPreferences::kEnabledKey), false);
    advance(1);
    // The taps due at 0.115 and 0.139 s were cancelled when off was chosen.
    EXPECT_EQ(trackpad.taps.size(), 2u);
    EXPECT_FALSE(player.hasPendingTaps());
}

TEST_F(HapticChipsTest, ChoosingDistinctPreviewsTheBallFlickAndPublishesTheChange) {
    std::vector<MacHapticStrength> seen;
    auto sub = prefs.strength().subscribe([&](MacHapticStrength s) { seen.push_back(s); });
    prefs.setStrength(MacHapticStrength::distinct);
    advance(1);
    using T = std::vector<std::pair<double, P>>;
    EXPECT_EQ(timeline(), (T{{0, P::generic}, {0.014, P::alignment}}));
    // Exactly one value is expected: subscribing does not report the current strength, and the
    // choice is published once.
    EXPECT_EQ(seen, std::vector<MacHapticStrength>{MacHapticStrength::distinct});
    // A second object on the same store shows that the choice was saved and not just held in
    // memory.
    EXPECT_EQ(MacHapticPreferences(&defaults, player).strength().value(), MacHapticStrength::distinct);
}

TEST_F(HapticChipsTest, TheChangeObserverStoresOnlyARealChange) {
    defaults.remove(MacHapticPreferences::kStrengthKey);
    // The argument is the previous strength, not the new one. It equals the current value here, so
    // nothing is written.
    prefs.strengthDidChange(MacHapticStrength::gentle);  // the value is still gentle
    EXPECT_FALSE(defaults.contains(MacHapticPreferences::kStrengthKey));
    prefs.strengthDidChange(MacHapticStrength::off);
    // The previous value off differs from the current gentle, and it is the current value that
    // gets stored.
    EXPECT_EQ(defaults.string(MacHapticPreferences::kStrengthKey), "gentle");
}

}  // namespace
}  // namespace nappaw
