// The typing companion's decisions in virtual time: the streaks, the paw actions and their
// queue, the mode switches, resting, leaving, the watchdogs, held-back reminders, cooldowns
// and the quiet period after a session.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/RandomSource.hpp"
#include "support/NumberLimits.hpp"
#include "typing/MacTypingCompanion.hpp"
#include "TypingDriver.hpp"

namespace nappaw {
namespace {

using nappaw::numbers::kInf;
using nappaw::numbers::kNaN;
using typingtest::TypingDriver;
using E = MacTypingEvent;
using S = MacTypingCompanion::InternalState;
using Events = MacTypingEventList;

// The first sample sets the baseline for the key tick: a counter that already stands at 9 must not
// read as typing, so lastKeyAt stays NaN. Even a pending force waits for the second sample.
TEST(MacTypingCompanion, FirstSampleOnlyRecords) {
    TypingDriver d;
    d.tick = 9;
    d.c.forceComeOver();
    EXPECT_TRUE(d.sample(5).empty());
    EXPECT_EQ(d.c.phase(), MacTypingPhase::off);
    EXPECT_TRUE(std::isnan(d.c.lastKeyAt()));
    // The next sample with the same tick is no key; the force starts the approach.
    EXPECT_EQ(d.sample(5.1), (Events{E::comeOver}));
    EXPECT_TRUE(std::isnan(d.c.lastKeyAt()));
}

TEST(MacTypingCompanion, TypingStreakBringsThePetOver) {
    // The times of the keys, whether coming over is allowed, and whether the last key must bring
    // the pet over.
    struct Row {
        const char* name;
        std::vector<double> keys;
        bool allow;
        bool comes;
    };
    // A streak needs both six keys and 1.5 s from first to last. 1.0 to 2.5 with six keys just
    // meets both; five keys or a 1.2 s span miss one. A pause from 1.9 to 5.9 is the full 4 s, so
    // counting restarts at 5.9 and reaches only five keys; 1.9 to 5.8 is 3.9 s, so 6.1 is the
    // sixth key.
    const Row rows[] = {
        {"six keys over 1.5 s", {1.0, 1.3, 1.6, 1.9, 2.2, 2.5}, true, true},
        {"five keys over 1.5 s", {1.0, 1.375, 1.75, 2.125, 2.5}, true, false},
        {"six keys over 1.2 s", {1.0, 1.24, 1.48, 1.72, 1.96, 2.2}, true, false},
        {"not allowed", {1.0, 1.3, 1.6, 1.9, 2.2, 2.5}, false, false},
        {"a 4 s pause restarts the streak", {1.0, 1.3, 1.6, 1.9, 5.9, 6.2, 6.5, 6.8, 7.1}, true, false},
        {"a 3.9 s pause does not", {1.0, 1.3, 1.6, 1.9, 5.8, 6.1}, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TypingDriver d;
        d.allow = r.allow;
        // The first sample only records, so without this one the first key would be lost as the
        // baseline.
        d.sample(0);
        Events all;
        for (std::size_t i = 0; i < r.keys.size(); ++i) {
            const Events e = d.key(r.keys[i]);
            all.append(e);
            // Only the last key may bring it over.
            if (i + 1 < r.keys.size()) {
                EXPECT_TRUE(e.empty());
            }
        }
        EXPECT_EQ(all.contains(E::comeOver), r.comes);
        EXPECT_EQ(d.c.phase(), r.comes ? MacTypingPhase::approach : MacTypingPhase::off);
    }
}

TEST(MacTypingCompanion, StreakReadinessAndWarmth) {
    TypingDriver d;
    // Not being allowed keeps the pet away, so the streaks can be examined after they are ready.
    d.allow = false;
    d.sample(0);
    for (int i = 0; i < 6; ++i) d.key(1.0 + 0.3 * i);
    // The last key is at 2.5. The typing streak's gap of 4 s ends at 6.5 and the sleep streak's
    // gap of 3 s at 5.5; at the exact end the streak is no longer ready.
    EXPECT_TRUE(d.c.isTypingStreakReady(2.5));
    EXPECT_TRUE(d.c.isTypingStreakReady(6.49));
    EXPECT_FALSE(d.c.isTypingStreakReady(6.5));  // the gap has passed
    EXPECT_TRUE(d.c.isSleepStreakReady(5.49));
    EXPECT_FALSE(d.c.isSleepStreakReady(5.5));
    EXPECT_TRUE(d.c.isKeyStreakWarm(6.49));  // the larger of the two gaps
    EXPECT_FALSE(d.c.isKeyStreakWarm(6.5));
    EXPECT_FALSE(d.c.isKeyStreakWarm(kNaN));
    EXPECT_EQ(d.c.currentStreakKeyCount(), 6);
    // A 3 s pause restarts the sleep streak only.
    d.key(5.5);
    // From 2.5 to 5.5 is the full 3 s, so the sleep streak starts over with this key. It is still
    // under 4 s, so the typing streak goes on from 1.0 and counts its seventh key.
    EXPECT_EQ(d.c.currentSleepStreakStart(), 5.5);
    EXPECT_EQ(d.c.currentSleepStreakKeyCount(), 1);
    EXPECT_EQ(d.c.currentStreakStart(), 1.0);
    EXPECT_EQ(d.c.currentStreakKeyCount(), 7);
    // Engaged, neither streak counts as ready nor warm.
    d.allow = true;
    // The typing streak is long since ready, so the first key with permission starts the approach.
    d.key(5.6);
    ASSERT_TRUE(d.c.isActive());
    EXPECT_FALSE(d.c.isTypingStreakReady(5.6));
    EXPECT_FALSE(d.c.isKeyStreakWarm(5.6));
}

TEST(MacTypingCompanion, SettleThenPawsOn) {
    TypingDriver d;
    d.sample(0);
    for (int i = 0; i < 6; ++i) d.key(1.0 + 0.3 * i);
    EXPECT_EQ(d.c.phase(), MacTypingPhase::approach);
    EXPECT_TRUE(d.c.arrive(3.0).empty());
    EXPECT_EQ(d.c.phase(), MacTypingPhase::settle);
    // Settling lasts 0.25 s from the arrival at 3.0: at 3.2 the paws are not on yet, at 3.25 they
    // are.
    EXPECT_TRUE(d.sample(3.2).empty());
    EXPECT_EQ(d.sample(3.25), (Events{E::pawsOn}));
    EXPECT_EQ(d.c.phase(), MacTypingPhase::keys);
    EXPECT_EQ(d.c.currentMode(), MacTypingMode::keys);
    // arrive outside the approach changes nothing.
    d.c.arrive(4);
    // A late or repeated arrival report must not throw a running session back to settling.
    EXPECT_EQ(d.c.phase(), MacTypingPhase::keys);
}

TEST(MacTypingCompanion, StrikesAlternateAndQueueHoldsOne) {
    TypingDriver d;
    double t = d.toKeysSession();
    // The time moves on inside the argument, so each call stands for a later moment than the one
    // before.
    EXPECT_EQ(d.key(t += 0.1), (Events{E::strikeRight}));
    const int firstSeq = d.c.currentPawSeq();
    EXPECT_TRUE(d.key(t += 0.05).empty());  // waits
    EXPECT_TRUE(d.c.hasQueuedPaw());
    EXPECT_TRUE(d.key(t += 0.05).empty());  // dropped
    // A stale sequence number does nothing.
    EXPECT_TRUE(d.c.pawActionFinished(firstSeq - 1, t).empty());
    // Finishing the first strike starts the waiting one, which gets a number of its own.
    EXPECT_EQ(d.c.pawActionFinished(firstSeq, t), (Events{E::strikeLeft}));
    EXPECT_FALSE(d.c.hasQueuedPaw());
    // Nothing was queued behind it: finishing it leaves the paws idle.
    EXPECT_TRUE(d.c.pawActionFinished(d.c.currentPawSeq(), t).empty());
    EXPECT_FALSE(d.c.isPawPlaying());
    // Right again after left: the dropped key did not take a turn, so four keys gave right, left,
    // right.
    EXPECT_EQ(d.key(t += 0.1), (Events{E::strikeRight}));
}

TEST(MacTypingCompanion, PawTimeOutStartsTheWaitingAction) {
    TypingDriver d;
    double t = d.toKeysSession();
    EXPECT_EQ(d.key(t + 0.1), (Events{E::strikeRight}));
    EXPECT_TRUE(d.key(t + 0.2).empty());
    // The first strike began at t + 0.1, so it is 0.99 s old here and 1.01 s old at the next
    // sample, where it gives way to the waiting one.
    EXPECT_TRUE(d.sample(t + 1.09).empty());
    EXPECT_EQ(d.sample(t + 1.11), (Events{E::strikeLeft}));  // 1 s after the first started
    // The second strike began at t + 1.11, when the first timed out, and not when its key was
    // pressed. It is 0.98 s old here and 1.01 s old at t + 2.12.
    EXPECT_TRUE(d.sample(t + 2.09).empty());
    EXPECT_TRUE(d.c.isPawPlaying());
    EXPECT_TRUE(d.sample(t + 2.12).empty());  // timed out, nothing waiting
    EXPECT_FALSE(d.c.isPawPlaying());
}

// After one right strike the next would be left. A new approach resets the turn, so the last
// strike is right again.
TEST(MacTypingCompanion, FreshApproachStrikesRightFirst) {
    TypingDriver d;
    double t = d.toKeysSession();
    EXPECT_EQ(d.key(t += 0.1), (Events{E::strikeRight}));
    d.c.abort("test", t);
    EXPECT_EQ(d.c.phase(), MacTypingPhase::off);
    d.c.forceComeOver();
    EXPECT_EQ(d.sample(t += 0.1), (Events{E::comeOver}));
    d.c.arrive(t);
    // 0.3 s after the arrival is past the 0.25 s of settling.
    EXPECT_EQ(d.sample(t += 0.3), (Events{E::pawsOn}));
    EXPECT_EQ(d.key(t += 0.1), (Events{E::strikeRight}));
}

// Rest begins 4 s after the last input. That was the key at 2.5, not the moment the paws went on,
// so it falls at 6.5.
TEST(MacTypingCompanion, RestingAndWaking) {
    struct Row {
        const char* name;
        double dx;    // cursor travel per sample
        int samples;  // samples 0.1 s apart
        bool key;
        bool wakes;
    };
    // Three moves of 5 pt add up to 15 pt and are ignored as a nudge; six of 8 pt make the 48 pt
    // that wake the paws.
    const Row rows[] = {
        {"a key", 0, 0, true, true},
        {"a short wiggle", 5, 3, false, false},
        {"a 48 pt run", 8, 6, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TypingDriver d;
        double t = d.toKeysSession();  // last input at 2.5
        EXPECT_TRUE(d.sample(6.49).empty());
        EXPECT_EQ(d.sample(6.5), (Events{E::pawsRest}));
        EXPECT_EQ(d.c.phase(), MacTypingPhase::rest);
        t = 7;
        for (int i = 0; i < r.samples; ++i) d.move(t += 0.1, r.dx);
        if (r.key) d.key(t += 0.1);
        // (the run that wakes the paws also switches them to the mouse)
        EXPECT_EQ(d.c.isResting(), !r.wakes);
    }
}

// A switch to the mouse needs a run that is both far enough and long enough. Small moves and
// pauses must not add up to one.
TEST(MacTypingCompanion, MouseRunSwitchesToTheMouse) {
    struct Row {
        const char* name;
        double dx;
        int samples;
        double spacing;
        bool switches;
    };
    // The single 50 pt move has the distance but no duration. The thirty 2 pt moves would add up
    // to 60 pt if moves inside the dead zone counted.
    const Row rows[] = {
        {"60 pt over 0.6 s", 10, 6, 0.1, true},
        {"40 pt over 0.8 s", 5, 8, 0.1, false},            // too short a distance
        {"50 pt at once, then nothing", 50, 1, 0.1, false},  // too brief a run
        {"moves 0.6 s apart", 20, 5, 0.6, false},            // each starts a new run
        {"within the dead zone", 2, 30, 0.1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TypingDriver d;
        // With 0.5 s added, the first move already comes 0.6 s or more after the paws went on. The
        // minimum time in a mode is then met, and the rows test the run alone.
        double t = d.toKeysSession() + 0.5;  // 0.6 s in keys mode already
        Events all;
        for (int i = 0; i < r.samples; ++i) all.append(d.move(t += r.spacing, r.dx));
        EXPECT_EQ(all.contains(E::toMouse), r.switches);
        EXPECT_EQ(d.c.state() == S::switching, r.switches);
        if (r.switches) {
            EXPECT_EQ(d.c.pendingMode(), MacTypingMode::mouse);
        }
    }
}

TEST(MacTypingCompanion, ModeMinimumHoldsTheSwitch) {
    TypingDriver d;
    double t = d.toKeysSession();
    // A far, long run right after paws on waits until 0.6 s in keys mode.
    Events e;
    // Five moves end 0.575 s after the paws went on, and the run from the first to the fifth lasts
    // 0.46 s. The sixth comes at 0.69 s, past the 0.6 s minimum, and switches at once: the run was
    // kept and not started over.
    for (int i = 0; i < 5; ++i) e.append(d.move(t += 0.115, 20));
    EXPECT_FALSE(e.contains(E::toMouse));  // 100 pt over 0.46 s, but only 0.575 s in keys mode
    EXPECT_EQ(d.move(t += 0.115, 20), (Events{E::toMouse}));
}

TEST(MacTypingCompanion, MouseModePawActions) {
    TypingDriver d;
    double t = d.toMouseSession(d.toKeysSession());
    // A cursor move pushes in its direction; pushes are at least 0.4 s apart.
    EXPECT_EQ(d.move(t += 0.1, -10), (Events{E::pushLeft}));
    // Ends the push, so that only the spacing between pushes can hold back the next one.
    d.c.pawActionFinished(d.c.currentPawSeq(), t);
    EXPECT_TRUE(d.move(t += 0.1, 10).empty());
    // 0.1 + 0.35 = 0.45 s after the push to the left, so the 0.4 s spacing is over.
    EXPECT_EQ(d.move(t += 0.35, 10), (Events{E::pushRight}));
    d.c.pawActionFinished(d.c.currentPawSeq(), t);
    // A button press edge clicks; holding it does not click again.
    d.left = true;
    EXPECT_EQ(d.sample(t += 0.1), (Events{E::mousePress}));
    d.c.pawActionFinished(d.c.currentPawSeq(), t);
    EXPECT_TRUE(d.sample(t += 0.1).empty());
    d.left = false;
    // A sample with the button up is what makes the next press a new edge. The right button then
    // counts just as the left one did.
    d.sample(t += 0.1);
    d.right = true;
    EXPECT_EQ(d.sample(t += 0.1), (Events{E::mousePress}));
    d.right = false;
    d.c.pawActionFinished(d.c.currentPawSeq(), t);
    // A key taps (the cursor last moved 0.5 s ago, so the tap animation counts it).
    EXPECT_EQ(d.key(t += 0.1), (Events{E::tapKey}));
    EXPECT_EQ(d.c.tapPendingCount(), 1);
    // A press resets the taps waiting to be shown.
    d.c.pawActionFinished(d.c.currentPawSeq(), t);
    d.left = true;
    EXPECT_EQ(d.sample(t += 0.1), (Events{E::mousePress}));
    // The count was 1 from the key above; the press drops that tap.
    EXPECT_EQ(d.c.tapPendingCount(), 0);
}

// A key taps in both cases, and only the count depends on the cursor. 0.2 s after the last move is
// too soon to count, 0.3 s is enough.
TEST(MacTypingCompanion, TapKeysCountOnlyWithTheCursorStill) {
    TypingDriver d;
    double t = d.toMouseSession(d.toKeysSession());
    EXPECT_EQ(d.key(t + 0.2), (Events{E::tapKey}));  // 0.2 s after the last move
    EXPECT_EQ(d.c.tapPendingCount(), 0);
    // Ends the first tap, so the second key finds the paws idle and starts one of its own.
    d.c.pawActionFinished(d.c.currentPawSeq(), t + 0.2);
    EXPECT_EQ(d.key(t + 0.3), (Events{E::tapKey}));
    EXPECT_EQ(d.c.tapPendingCount(), 1);
    EXPECT_TRUE(d.c.isTapActive());
}

// Going back needs the newest four keys within 3 s and a mouse that has been still long enough.
// Key times are counted from the last cursor move.
TEST(MacTypingCompanion, BackToKeys) {
    struct Row {
        const char* name;
        std::vector<double> keysAfterLastMove;
        bool back;
    };
    // In the second row the keys are close enough (1.9 to 3.4) but the mouse has been still for
    // only 3.4 s. In the third they span 0.5 to 3.7, which is 3.2 s. In the last, all five span
    // 3.5 s, but the newest four take 2.6 s, from 1.0 to 3.6, and that is what counts.
    const Row rows[] = {
        {"four keys in 3 s, mouse idle 3.6 s", {2.0, 2.5, 3.0, 3.6}, true},
        {"mouse idle only 3.4 s", {1.9, 2.4, 2.9, 3.4}, false},
        {"four keys over 3.2 s", {0.5, 1.5, 2.5, 3.7}, false},
        {"three keys", {2.5, 3.0, 3.5}, false},
        {"five keys, the newest four in 3 s", {0.1, 1.0, 2.0, 3.0, 3.6}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TypingDriver d;
        const double t = d.toMouseSession(d.toKeysSession());
        Events all;
        for (const double k : r.keysAfterLastMove) {
            all.append(d.key(t + k));
            // Ends the action of each key, so the next key finds the paws idle.
            if (d.c.isPawPlaying()) d.c.pawActionFinished(d.c.currentPawSeq(), t + k);
        }
        EXPECT_EQ(all.contains(E::toKeys), r.back);
        EXPECT_EQ(d.c.state() == S::switching, r.back);
    }
}

TEST(MacTypingCompanion, SwitchWatchdogCompletesTheSwitch) {
    TypingDriver d;
    double t = d.toKeysSession();
    // Moves until the switch begins. The limit of ten keeps a switch that never comes from looping
    // forever, and the assertion below reports it.
    for (int i = 1; i <= 10 && d.c.state() != S::switching; ++i) d.move(t += 0.1, 10);
    ASSERT_EQ(d.c.state(), S::switching);
    const double since = t;
    const int seq = d.c.currentPawSeq();
    d.sample(since + 2.99);
    EXPECT_EQ(d.c.state(), S::switching);
    EXPECT_EQ(d.c.phase(), MacTypingPhase::switching);
    // After 3 s the switch completes by itself, without an event, as if its animation had reported
    // its end.
    EXPECT_TRUE(d.sample(since + 3.01).empty());
    EXPECT_EQ(d.c.phase(), MacTypingPhase::mouse);
    // Completing moves the sequence number on, so a late report from the switch animation is stale
    // and ends nothing.
    EXPECT_EQ(d.c.currentPawSeq(), seq + 1);
}

TEST(MacTypingCompanion, CompleteModeSwitchOnlyWhileSwitching) {
    TypingDriver d;
    d.toKeysSession();
    const int seq = d.c.currentPawSeq();
    // Outside a switch the call must leave the sequence number alone too, or the report of an
    // action still playing would no longer match.
    EXPECT_TRUE(d.c.completeModeSwitch().empty());
    EXPECT_EQ(d.c.currentPawSeq(), seq);
    EXPECT_EQ(d.c.phase(), MacTypingPhase::keys);
}

// Times count from the last input at 3.0: rest after 4 s at 7.0, leaving after 30 s at 33.0, and
// the quiet period until 63.0, 60 s after that input and not after the pet has gone.
TEST(MacTypingCompanion, LeavesAfterThirtySecondsThenQuietPeriod) {
    TypingDriver d;
    double t = d.toKeysSession();
    d.key(t = 3.0);  // last input of the session
    d.c.pawActionFinished(d.c.currentPawSeq(), t);
    EXPECT_EQ(d.sample(7.0), (Events{E::pawsRest}));
    EXPECT_TRUE(d.sample(32.99).empty());
    EXPECT_EQ(d.sample(33.0), (Events{E::retract}));
    EXPECT_EQ(d.c.phase(), MacTypingPhase::leaving);
    EXPECT_TRUE(d.c.isBusy(33.5));
    // While the pet is still leaving, the full 60 s are reported; the countdown shows once it is
    // gone, as with 63 - 50 = 13 below.
    EXPECT_EQ(d.c.quietRemaining(33.5), 60);
    EXPECT_TRUE(d.c.retract(35).empty());
    EXPECT_EQ(d.c.phase(), MacTypingPhase::off);  // default natural cooldown 0
    EXPECT_EQ(d.c.typingQuietUntil(), 63.0);
    EXPECT_TRUE(d.c.isBusy(62.9));
    EXPECT_FALSE(d.c.isBusy(63.0));
    EXPECT_FALSE(d.c.isBusy(kNaN));
    EXPECT_DOUBLE_EQ(d.c.quietRemaining(50), 13);
    EXPECT_EQ(d.c.quietRemaining(kInf), 0);
    // The next thing after typing is reported once, after the quiet period.
    EXPECT_EQ(d.c.takeNextActionDelay(62), std::nullopt);
    // Asking too early, at 62, must not use up the origin. At 70 the answer is 70 - 3 = 67 s, and
    // taking it clears the origin, so 71 gets nothing.
    EXPECT_EQ(d.c.pendingNextActionOriginAt(), 3.0);
    EXPECT_EQ(d.c.takeNextActionDelay(70), 67.0);
    EXPECT_EQ(d.c.takeNextActionDelay(71), std::nullopt);
    // The streak starts over after leaving.
    EXPECT_TRUE(std::isnan(d.c.currentStreakStart()));
}

TEST(MacTypingCompanion, NextActionDelayOverTenMinutesIsDropped) {
    TypingDriver d;
    d.toKeysSession();
    // One sample 37.5 s after the last input goes straight to leaving; no sample during the rest
    // is needed.
    d.sample(40);  // retract: last input at 2.5
    ASSERT_EQ(d.c.phase(), MacTypingPhase::leaving);
    d.c.retract(41);
    // 602.5 - 2.5 is exactly 600 s, which still counts. At 603 it would be 600.5 s and is dropped.
    // Taking a delay clears its origin, so the second case needs a session of its own.
    EXPECT_EQ(d.c.takeNextActionDelay(602.5), 600.0);
    d.c.reset();
    TypingDriver e;
    e.toKeysSession();
    e.sample(40);
    e.c.retract(41);
    EXPECT_EQ(e.c.takeNextActionDelay(603), std::nullopt);
    EXPECT_TRUE(std::isnan(e.c.pendingNextActionOriginAt()));  // cleared either way
}

TEST(MacTypingCompanion, AbortAndCooldowns) {
    struct Row {
        const char* name;
        double cooldownMinutes;
        double naturalSeconds;
        bool viaAbort;
        S after;
        bool busyAfter;
    };
    // An abort uses the cooldown in minutes, a completed retreat the natural one in seconds. The
    // last row sets both, so a mix-up would show as 60 s instead of 20. Only the retreat leaves a
    // quiet period, which is why the aborted rows are not busy at 36.5.
    const Row rows[] = {
        {"abort, no cooldown", 0, 0, true, S::off, false},
        {"retract, no cooldown", 0, 0, false, S::off, true},  // the quiet period
        {"abort, 1 min cooldown", 1, 0, true, S::cooldown, false},
        {"retract, 20 s natural cooldown", 1, 20, false, S::cooldown, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MacTypingParams p;
        p.typingCooldownMinutes = r.cooldownMinutes;
        p.typingNaturalCooldownSeconds = r.naturalSeconds;
        TypingDriver d(p);
        d.toKeysSession();
        Events e;
        if (r.viaAbort) {
            e = d.c.abort("user", 36);
            EXPECT_EQ(e, (Events{E::aborted}));
            EXPECT_EQ(d.c.lastAbortReason(), "user");
        } else {
            // 32.5 s after the last input at 2.5, past the 30 s after which the pet leaves.
            EXPECT_EQ(d.sample(35), (Events{E::retract}));
            e = d.c.retract(36);
            EXPECT_TRUE(e.empty());
        }
        EXPECT_EQ(d.c.state(), r.after);
        EXPECT_EQ(d.c.isBusy(36.5), r.busyAfter);
        const double expectedCooldown = r.viaAbort ? r.cooldownMinutes * 60 : r.naturalSeconds;
        // Asked at the very moment the cooldown began, so the whole of it must remain.
        EXPECT_DOUBLE_EQ(d.c.cooldownRemaining(36), r.after == S::cooldown ? expectedCooldown : 0);
        // Abort outside the engaged states does nothing.
        EXPECT_TRUE(d.c.abort("again", 37).empty());
    }
}

TEST(MacTypingCompanion, CooldownEndsAndComesOverInOneSample) {
    MacTypingParams p;
    p.typingCooldownMinutes = 1;
    TypingDriver d(p);
    d.toKeysSession();
    // With one minute of cooldown, an abort at 10 holds the pet off until 70.
    d.c.abort("x", 10);
    ASSERT_EQ(d.c.state(), S::cooldown);
    // A ready streak inside the cooldown does not bring it over...
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(d.key(20 + 0.3 * i).empty());
    EXPECT_EQ(d.c.state(), S::cooldown);
    EXPECT_FALSE(d.c.isTypingStreakReady(21.5));
    // ...a streak ready at the cooldown's end does, in the same sample.
    for (int i = 0; i < 6; ++i) d.key(68.5 + 0.3 * i);
    // The sixth key falls at 68.5 + 1.5 = 70.0. That one sample ends the cooldown and also finds
    // the streak complete, so the pet sets off without waiting for another sample.
    EXPECT_EQ(d.c.state(), S::approach);
}

TEST(MacTypingCompanion, ForcedComeOverDuringCooldown) {
    MacTypingParams p;
    p.typingCooldownMinutes = 1;
    TypingDriver d(p);
    d.toKeysSession();
    d.c.abort("x", 10);
    d.c.forceComeOver();
    EXPECT_TRUE(d.c.forced());
    d.allow = false;
    // A sample without permission must not use up the force, or the request would be lost.
    EXPECT_TRUE(d.sample(11).empty());  // not allowed yet: the force waits
    EXPECT_TRUE(d.c.forced());
    d.allow = true;
    // The cooldown would last until 70; the force ends it early, and is spent in doing so.
    EXPECT_EQ(d.sample(12), (Events{E::comeOver}));
    EXPECT_FALSE(d.c.forced());
    // forceComeOver while engaged does nothing.
    d.c.forceComeOver();
    EXPECT_FALSE(d.c.forced());
}

// An approach may take 40 s without news from the stage: begun at 1, it is given up at 41.
TEST(MacTypingCompanion, ApproachWatchdog) {
    TypingDriver d;
    d.sample(0);
    d.c.forceComeOver();
    EXPECT_EQ(d.sample(1), (Events{E::comeOver}));
    EXPECT_TRUE(d.sample(40.99).empty());
    EXPECT_EQ(d.sample(41), (Events{E::aborted}));
    EXPECT_EQ(d.c.lastAbortReason(), "watchdog-approach");
    EXPECT_EQ(d.c.phase(), MacTypingPhase::off);
    // The stage's progress holds the watchdog off.
    d.c.forceComeOver();
    EXPECT_EQ(d.sample(50), (Events{E::comeOver}));
    // A new approach clears the reason left by the one before.
    EXPECT_FALSE(d.c.lastAbortReason().has_value());
    // Progress at 80 restarts the 40 s, so the limit moves from 90 to 120.
    d.c.noteStageProgress(80);
    EXPECT_TRUE(d.sample(119.9).empty());
    EXPECT_EQ(d.sample(120), (Events{E::aborted}));
}

// With a reminder held back the pet leaves after 5 s without input instead of 30. If the stage
// never reports that it has gone, the watchdog must still hand the reminder over.
TEST(MacTypingCompanion, LeaveWatchdogDeliversAPendingReminder) {
    TypingDriver d;
    double t = d.toKeysSession();
    EXPECT_TRUE(d.c.deferReminder(t));
    EXPECT_EQ(d.c.reminderSince(), t);
    EXPECT_TRUE(d.c.deferReminder(t + 1));
    EXPECT_EQ(d.c.reminderSince(), t);  // kept from the first
    // 5 s without input (last input 2.5): the pet leaves for the reminder.
    EXPECT_EQ(d.sample(7.49), (Events{E::pawsRest}));
    EXPECT_EQ(d.sample(7.5), (Events{E::retract}));
    EXPECT_TRUE(d.c.reminderPending());
    // A refusal tells the caller that the reminder was not taken and is still the caller's to
    // show.
    EXPECT_FALSE(d.c.deferReminder(8));  // not in a session any more
    EXPECT_TRUE(d.sample(52.49).empty());
    // Leaving began at 7.5 and may take 45 s, which ends at 52.5. The abort comes before the
    // reminder in the same sample.
    EXPECT_EQ(d.sample(52.5), (Events{E::aborted, E::reminderNow}));
    EXPECT_EQ(d.c.lastAbortReason(), "watchdog-leave");
    EXPECT_FALSE(d.c.reminderPending());
}

TEST(MacTypingCompanion, StageProgressHoldsTheLeaveWatchdog) {
    TypingDriver d;
    d.toKeysSession();
    // 30.5 s after the last input. Without progress the 45 s would end at 78; the report at 60
    // moves that to 105.
    EXPECT_EQ(d.sample(33), (Events{E::retract}));
    d.c.noteStageProgress(60);
    EXPECT_TRUE(d.sample(104.9).empty());
    EXPECT_EQ(d.c.phase(), MacTypingPhase::leaving);
    EXPECT_TRUE(d.c.isBusy(kNaN));  // engaged whatever the clock says
    // While the pet is still leaving there is no finished session to measure from.
    EXPECT_EQ(d.c.takeNextActionDelay(104.9), std::nullopt);
    EXPECT_EQ(d.sample(105), (Events{E::aborted}));
    EXPECT_EQ(d.c.lastAbortReason(), "watchdog-leave");
}

TEST(MacTypingCompanion, BackKeysKeepsOnlyTheNewestKeyTimes) {
    MacTypingParams p;
    // A count of 0 would leave no key to judge by. Three keys are too few to bring the pet over,
    // so the list is not emptied on the way.
    p.typingBackKeys = 0;  // counts as 1
    TypingDriver d(p);
    d.sample(0);
    for (double k = 1; k <= 3; k += 1) d.key(k);
    ASSERT_EQ(d.c.keyTimes().size(), 1u);
    EXPECT_EQ(d.c.keyTimes().front(), 3);
    TypingDriver e;
    e.allow = false;  // (a come-over would empty the list)
    e.sample(0);
    for (double k = 1; k <= 6; k += 1) e.key(k);
    // By default four times are kept, so of the keys at 1 to 6 the first two have gone.
    EXPECT_EQ(std::vector<double>(e.c.keyTimes().begin(), e.c.keyTimes().end()), (std::vector<double>{3, 4, 5, 6}));
}

TEST(MacTypingCompanion, HeldBackReminderShowsWhenLeavingCompletes) {
    TypingDriver d;
    double t = d.toKeysSession();
    d.c.deferReminder(t);
    // The last of these keys is at 6, so the 5 s without input end at 11.0. The reminder alone
    // does not send the pet away while someone types.
    for (double k = 3; k < 7; k += 1) d.key(k);  // input keeps the pet
    d.c.pawActionFinished(d.c.currentPawSeq(), 7);
    EXPECT_EQ(d.sample(10.99), (Events{E::pawsRest}));
    EXPECT_EQ(d.sample(11.0), (Events{E::retract}));
    // The reminder is shown once the pet is gone, not when it starts to leave.
    EXPECT_EQ(d.c.retract(13), (Events{E::reminderNow}));
    EXPECT_EQ(d.c.phase(), MacTypingPhase::off);
}

// Steady typing could put a reminder off forever, so there is a longest wait. Held back at 2.75,
// this one is due at 32.75.
TEST(MacTypingCompanion, ReminderAtTheLatestAfterItsMaximum) {
    MacTypingParams p;
    p.typingReminderMaxMinutes = 0.5;  // 30 s
    TypingDriver d(p);
    double t = d.toKeysSession();
    d.c.deferReminder(t);
    // Keys every 0.5 s keep the pet there; each strike ends at once, except the last.
    for (double k = 3; k <= 32.5; k += 0.5) {
        EXPECT_FALSE(d.key(k).contains(E::retract)) << k;
        if (k < 32.5) d.c.pawActionFinished(d.c.currentPawSeq(), k);
    }
    // 30 s after the reminder was held back the strike from 32.5 still plays: it waits...
    EXPECT_TRUE(d.sample(32.9).empty());
    // ...and its end makes the pet leave.
    EXPECT_EQ(d.c.pawActionFinished(d.c.currentPawSeq(), 32.9), (Events{E::retract}));
    // Leaving has only begun; the reminder stays pending until the pet is gone.
    EXPECT_TRUE(d.c.reminderPending());
}

// Here the strike from 32.5 has ended as well, so nothing has to be waited for. The key at 33
// gives the retreat alone and no strike.
TEST(MacTypingCompanion, ReminderAtItsMaximumWithThePawsIdle) {
    MacTypingParams p;
    p.typingReminderMaxMinutes = 0.5;
    TypingDriver d(p);
    const double t = d.toKeysSession();
    d.c.deferReminder(t);
    for (double k = 3; k <= 32.5; k += 0.5) {
        d.key(k);
        d.c.pawActionFinished(d.c.currentPawSeq(), k);
    }
    // The next key after 32.75 finds the maximum passed and nobody at the keys.
    EXPECT_EQ(d.key(33), (Events{E::retract}));
}

// The argument says whether the force survives the cancelled approach.
TEST(MacTypingCompanion, CancelApproach) {
    TypingDriver d;
    d.sample(0);
    d.c.forceComeOver();
    d.sample(1);
    ASSERT_EQ(d.c.phase(), MacTypingPhase::approach);
    d.c.cancelApproach(false);
    EXPECT_EQ(d.c.phase(), MacTypingPhase::off);
    EXPECT_FALSE(d.c.forced());
    d.c.forceComeOver();
    d.sample(2);
    d.c.cancelApproach(true);
    EXPECT_EQ(d.c.phase(), MacTypingPhase::off);
    EXPECT_TRUE(d.c.forced());
    // The force that was kept starts the approach again without a second request.
    EXPECT_EQ(d.sample(3), (Events{E::comeOver}));
}

// Resets in the middle of a session, with a strike playing and a reminder held back, so there is
// something of each kind to clear.
TEST(MacTypingCompanion, ResetClearsEverything) {
    TypingDriver d;
    double t = d.toKeysSession();
    d.c.deferReminder(t);
    d.key(t + 0.1);
    d.c.reset();
    EXPECT_EQ(d.c.phase(), MacTypingPhase::off);
    EXPECT_FALSE(d.c.isPawPlaying());
    EXPECT_TRUE(std::isnan(d.c.reminderSince()));
    EXPECT_TRUE(std::isnan(d.c.lastKeyAt()));
    EXPECT_TRUE(d.c.keyTimes().empty());
    // Unlike a retreat, a reset leaves no quiet period behind.
    EXPECT_FALSE(d.c.isBusy(t + 0.2));
    // Minus infinity lies before any time, so no cooldown needs no special case in a comparison.
    EXPECT_EQ(d.c.cooldownUntil(), -kInf);
    EXPECT_EQ(d.c.typingIntensity(), 0);
}

TEST(MacTypingCompanion, SecondsSinceLastInput) {
    TypingDriver d;
    // Before any input the answer is the largest finite double, so it passes for a very long wait
    // and is neither NaN nor infinite.
    EXPECT_EQ(d.c.secondsSinceLastInput(3), std::numeric_limits<double>::max());
    d.sample(0);
    d.key(1);
    EXPECT_EQ(d.c.secondsSinceLastInput(3), 2);
}

TEST(MacTypingCompanion, PhaseNames) {
    EXPECT_EQ(rawValue(MacTypingPhase::switching), "switching");
    EXPECT_EQ(rawValue(MacTypingEvent::reminderNow), "reminderNow");
    EXPECT_EQ(rawValue(MacTypingMode::mouse), "mouse");
    EXPECT_EQ(rawValue(MacTypingLoopPhase::hoverWait), "hoverWait");
    // Each listed value must come back from its own name, so a name missing from one of the two
    // directions is caught. An unknown name gives nullopt and no default.
    for (const MacTypingEvent e : kAllMacTypingEvents) EXPECT_EQ(macTypingEventFromRaw(rawValue(e)), e);
    for (const MacTypingPhase p : kAllMacTypingPhases) EXPECT_EQ(macTypingPhaseFromRaw(rawValue(p)), p);
    EXPECT_EQ(macTypingPhaseFromRaw("typing"), std::nullopt);
}

// Duplicates go first, then the theme to avoid if another one remains, and the draw picks among
// the rest in their order. With no candidates the answer is original.
TEST(MacTypingCompanion, ThemeChoice) {
    using T = MacTypingTheme;
    struct Row {
        const char* name;
        std::optional<T> avoid;
        std::vector<T> candidates;
        double draw;
        T expected;
    };
    // With two themes left, 0.1 picks the first and 0.9 the second. In the last row 0.6 picks the
    // second of two, original; if the three copies of seriousA counted, it would fall on the third
    // of four entries and give seriousA.
    const Row rows[] = {
        {"no candidate", T::seriousA, {}, 0.9, T::original},
        {"one candidate, even the avoided one", T::seriousB, {T::seriousB}, 0.9, T::seriousB},
        {"duplicates of one", T::seriousB, {T::seriousB, T::seriousB}, 0.9, T::seriousB},
        {"avoided one removed, low draw", T::original, {T::original, T::seriousA, T::seriousB}, 0.1, T::seriousA},
        {"avoided one removed, high draw", T::original, {T::original, T::seriousA, T::seriousB}, 0.9, T::seriousB},
        {"nothing to avoid", std::nullopt, {T::original, T::seriousA}, 0.1, T::original},
        {"duplicates do not weigh", T::seriousC, {T::seriousA, T::seriousA, T::seriousA, T::original}, 0.6,
         T::original},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new source for each row, so a row that needs no draw leaves nothing over for the next.
        ScriptedRandom random({r.draw});
        EXPECT_EQ(MacTypingCompanion::chooseTheme(r.avoid, r.candidates, random), r.expected);
    }
}

}  // namespace
}  // namespace nappaw
