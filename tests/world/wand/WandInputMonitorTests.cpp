// The wand monitor on a fake keyboard and pointer in virtual time: the modifier held alone
// for 0.3 s wakes the wand, a key pressed around the hold makes it a shortcut, the sampling
// timers run only while someone needs them.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "platform/PointerState.hpp"
#include "platform/fake/FakeWandInputSource.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "world/WandInputMonitor.hpp"

using namespace nappaw;

namespace {

// Scripts key and pointer events against a WandInputMonitor and checks when it counts the modifier
// as held, how often it samples and when it notifies. The fixture's loop supplies the time for
// both the fake source and the monitor, so key ages, the hold and the timers move together as
// loop.advance is called. An event from the source reaches the monitor within the call that sends
// it, which is why many checks follow an event with no advance between. The tables run one script
// over several rows; the single tests trace boundaries in time and read the source's counters to
// see how a sample was taken.
constexpr std::uint32_t kCapsLock = 0x10000;  // outside the comparison mask

class WandMonitorTest : public ::testing::Test {
protected:
    // Separate from start(), so a test can fill the defaults or alter the source before the
    // monitor is built, and can look at a monitor that has not been started.
    void make() {
        monitor = std::make_unique<WandInputMonitor>(loop, &source, &defaults);
        monitor->onMouseOrFlagsChanged = [this] { ++changes; };
    }
    // The arguments of setPollingState are suspended, forced polling and gaze, in that order. The
    // counter is cleared last, so notices raised by starting up do not enter a test's count.
    void startRunning(bool trackGaze = false) {
        make();
        monitor->start();
        monitor->setPollingState(false, false, trackGaze);
        changes = 0;
    }
    bool held() const { return monitor->isModifierHeld().value(); }

    ManualRunLoop loop;
    FakeWandInputSource source{loop};
    MemoryDefaults defaults;
    // Declared after the loop, source and defaults it points to: members are destroyed in reverse
    // order, so the monitor goes first, while they still exist.
    std::unique_ptr<WandInputMonitor> monitor;
    int changes = 0;
};

// ---- the hold table ----

struct HoldCase {
    const char* name;
    WandModifierKey chosen;
    std::uint32_t flags;                  // what goes down at t = 0
    std::optional<double> keyAt;          // a key press relative to the first sight of the flags
    bool heldAfterHalfASecond;
};

class WandHoldTable : public WandMonitorTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(WandHoldTable, DecidesWhetherTheWandWakes) {
    const HoldCase& c = GetParam();
    startRunning();
    monitor->setModifierKey(c.chosen);
    loop.advance(1);
    // The key must come before the flags here, since its age counts from the first sight of the
    // modifier. pressKey takes that age, so -0.05 becomes a press 0.05 s ago.
    if (c.keyAt && *c.keyAt <= 0) source.pressKey(-*c.keyAt);
    source.setModifiers(c.flags);
    if (c.keyAt && *c.keyAt > 0) {
        loop.advance(*c.keyAt);
        source.pressKey();
        // 0.1 + 0.4 makes 0.5 s, the same total as the branch without a later key, so both are
        // judged at the same moment, past the 0.3 s hold and its 0.315 s re-check.
        loop.advance(0.5 - *c.keyAt);
    } else {
        loop.advance(0.5);
    }
    EXPECT_EQ(held(), c.heldAfterHalfASecond);
    // However long it is held afterwards, a shortcut stays a shortcut.
    loop.advance(5);
    EXPECT_EQ(held(), c.heldAfterHalfASecond);
}

// The flags must equal the chosen key once the bits outside the mask are dropped: Shift beside
// Option refuses the wand, Caps Lock does not. The two early keys bracket the look back in time: a
// key 0.03 s old still makes a shortcut, one 0.05 s old no longer does.
INSTANTIATE_TEST_SUITE_P(
    Cases, WandHoldTable,
    ::testing::Values(HoldCase{"OptionAlone", WandModifierKey::option, pointer::kOption, std::nullopt, true},
                      HoldCase{"OptionWithShift", WandModifierKey::option, pointer::kOption | pointer::kShift,
                               std::nullopt, false},
                      HoldCase{"OptionWithCapsLockOn", WandModifierKey::option, pointer::kOption | kCapsLock,
                               std::nullopt, true},
                      HoldCase{"OptionCTypedAsShortcut", WandModifierKey::option, pointer::kOption, 0.1, false},
                      HoldCase{"KeyJustBeforeTheModifier", WandModifierKey::option, pointer::kOption, -0.03, false},
                      HoldCase{"KeyWellBeforeTheModifier", WandModifierKey::option, pointer::kOption, -0.05, true},
                      HoldCase{"ControlChosenAndHeld", WandModifierKey::control, pointer::kControl, std::nullopt,
                               true},
                      HoldCase{"ControlChosenOptionHeld", WandModifierKey::control, pointer::kOption,
                               std::nullopt, false},
                      HoldCase{"CommandChosenAndHeld", WandModifierKey::command, pointer::kCommand, std::nullopt,
                               true},
                      HoldCase{"ShiftChosenAndHeld", WandModifierKey::shift, pointer::kShift, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- timing of the hold ----

TEST_F(WandMonitorTest, TheHoldWakesAtTheFirstPollAtOrAfterThreeTenthsOfASecond) {
    startRunning();
    source.setModifiers(pointer::kOption);
    loop.advance(0.1);
    source.moveTo({10, 10});
    loop.advance(0.1);
    source.moveTo({20, 10});
    EXPECT_FALSE(held());
    loop.advance(0.105);  // 0.305 s: the next move wakes it, before the debounce fires
    source.moveTo({30, 10});
    EXPECT_TRUE(held());
    EXPECT_EQ(monitor->mouseScreenLocation, (Point{30, 10}));
}

TEST_F(WandMonitorTest, APointerAtRestStillWakesTheWandThroughTheDebounce) {
    startRunning();
    source.setModifiers(pointer::kOption);
    EXPECT_TRUE(monitor->hasDebounceTimer());
    // Past 0.3 s, yet nothing has polled since the press: no event came and no sampling timer
    // runs, so the state stays as it was. Time alone does not flip it; a poll has to see it.
    loop.advance(0.31);
    EXPECT_FALSE(held());
    loop.advance(0.01);  // 0.32 s: the 0.315 s re-check has run
    EXPECT_TRUE(held());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(monitor->hasDebounceTimer());
    EXPECT_EQ(monitor->activePollInterval(), std::optional<double>(WandInputMonitor::kWandPollSeconds));
    // The held wand's poll reads a still pointer from the answer its last poll sent ahead.
    const int aheadReads = source.aheadLocationReads;
    loop.advance(WandInputMonitor::kWandPollSeconds * 3);
    EXPECT_EQ(source.aheadLocationReads - aheadReads, 3);
    EXPECT_EQ(source.lastAheadAgeSeconds, 2 * WandInputMonitor::kWandPollSeconds);
}

TEST_F(WandMonitorTest, TypingDuringAnEstablishedHoldKeepsItAndReleasingEndsItWithANotice) {
    startRunning();
    source.setModifiers(pointer::kOption);
    loop.advance(0.4);
    ASSERT_TRUE(held());
    source.pressKey();
    loop.advance(0.2);
    EXPECT_TRUE(held());
    changes = 0;
    source.setModifiers(0);
    EXPECT_FALSE(held());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(monitor->modifierPressedSince());
}

TEST_F(WandMonitorTest, AShortcutLastsUntilTheModifierIsReleasedThenAFreshHoldCounts) {
    startRunning();
    source.setModifiers(pointer::kOption);
    loop.advance(0.1);
    source.pressKey();  // Option-C
    loop.advance(0.3);
    EXPECT_TRUE(monitor->modifierSuppressedByShortcut());
    EXPECT_FALSE(monitor->hasDebounceTimer());
    loop.advance(3);
    EXPECT_FALSE(held());
    source.setModifiers(0);
    EXPECT_FALSE(monitor->modifierSuppressedByShortcut());
    source.setModifiers(pointer::kOption);
    loop.advance(0.4);
    EXPECT_TRUE(held());
}

TEST_F(WandMonitorTest, AnotherModifierJoiningEndsTheShortcut) {
    startRunning();
    source.setModifiers(pointer::kOption);
    loop.advance(0.05);
    source.pressKey();
    loop.advance(0.3);
    ASSERT_TRUE(monitor->modifierSuppressedByShortcut());
    // Option with Shift is not the chosen key alone, which drops the shortcut verdict as a release
    // would, but for the same reason it cannot count as a hold.
    source.setModifiers(pointer::kOption | pointer::kShift);
    EXPECT_FALSE(monitor->modifierSuppressedByShortcut());
    EXPECT_FALSE(held());
}

// ---- the key choice ----

TEST_F(WandMonitorTest, ChoosingTheSameKeyWritesNothingAndDoesNotPoll) {
    startRunning();
    const int reads = source.modifierReads;
    // Option is what an empty store gives, so this repeats the current choice: it must neither
    // write the default to the store nor read the keyboard.
    monitor->setModifierKey(WandModifierKey::option);
    EXPECT_FALSE(defaults.contains(WandInputMonitor::kModifierDefaultsKey));
    EXPECT_EQ(source.modifierReads, reads);
    monitor->setModifierKey(WandModifierKey::command);
    EXPECT_EQ(defaults.string(WandInputMonitor::kModifierDefaultsKey), std::optional<std::string>("command"));
    EXPECT_GT(source.modifierReads, reads);  // the new key is looked at at once
}

TEST_F(WandMonitorTest, ChangingTheKeyForgetsAPendingHold) {
    startRunning();
    source.setModifiers(pointer::kOption);
    ASSERT_TRUE(monitor->modifierPressedSince());
    // Option is still down, but its press time belonged to the old choice. Were it kept, the time
    // already spent on Option could count toward a hold of Control.
    monitor->setModifierKey(WandModifierKey::control);
    EXPECT_FALSE(monitor->modifierPressedSince());
    loop.advance(1);
    EXPECT_FALSE(held());
}

struct StoredKeyCase {
    const char* name;
    nlohmann::json stored;  // null: nothing stored
    WandModifierKey expected;
};

class StoredKeyTable : public WandMonitorTest, public ::testing::WithParamInterface<StoredKeyCase> {};

TEST_P(StoredKeyTable, ReadsTheStoredChoiceOrFallsBackToOption) {
    // Stored before make(), as the check follows construction directly, with no start() or poll
    // between. A null row leaves the key absent instead of storing a null.
    if (!GetParam().stored.is_null()) defaults.set(WandInputMonitor::kModifierDefaultsKey, GetParam().stored);
    make();
    EXPECT_EQ(monitor->modifierKey().value(), GetParam().expected);
}

// The match is exact and case matters, so "Control" falls back to Option where "control" does not.
// The number 3 checks that a stored value of another type is passed over rather than raising an
// error.
INSTANTIATE_TEST_SUITE_P(Cases, StoredKeyTable,
                         ::testing::Values(StoredKeyCase{"Missing", nullptr, WandModifierKey::option},
                                           StoredKeyCase{"Control", "control", WandModifierKey::control},
                                           StoredKeyCase{"Command", "command", WandModifierKey::command},
                                           StoredKeyCase{"Shift", "shift", WandModifierKey::shift},
                                           StoredKeyCase{"Empty", "", WandModifierKey::option},
                                           StoredKeyCase{"OtherCase", "Control", WandModifierKey::option},
                                           StoredKeyCase{"Unknown", "fn", WandModifierKey::option},
                                           StoredKeyCase{"NotText", 3, WandModifierKey::option}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- suspending and stopping ----

TEST_F(WandMonitorTest, SuspendingWhileHeldReleasesWithOneNoticeStoppingWithNone) {
    startRunning();
    source.setModifiers(pointer::kOption);
    loop.advance(0.4);
    ASSERT_TRUE(held());
    changes = 0;
    // Suspending removes the listener and the timers, so a later release of the key could not be
    // noticed; the hold has to end here, with its one notice.
    monitor->setPollingState(true, false, false);
    EXPECT_FALSE(held());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(monitor->hasInputMonitor());
    EXPECT_FALSE(monitor->hasPollTimer());
    EXPECT_EQ(source.monitorCount(), 0u);
    // Suspended, the held key does nothing.
    loop.advance(1);
    EXPECT_FALSE(held());

    // Option has been down all along, so resuming must pick up a key that sends no new press
    // event; 0.4 s later it counts as held.
    monitor->setPollingState(false, false, false);
    loop.advance(0.4);
    ASSERT_TRUE(held());
    changes = 0;
    monitor->stop();
    EXPECT_FALSE(held());
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(monitor->isStarted());
    EXPECT_EQ(source.monitorCount(), 0u);
    // Neither a sampling timer nor a re-check may outlive stop(), or the loop would call into a
    // stopped monitor.
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(WandMonitorTest, AnUnavailableSourceIsAskedAgainTheNextTime) {
    source.isAvailable = false;
    startRunning();
    EXPECT_FALSE(monitor->hasInputMonitor());
    source.isAvailable = true;
    // No restart is needed: a change of the polling state makes the monitor ask again. The count
    // of one shows that the repeated requests leave a single listener.
    monitor->setPollingState(false, false, true);
    EXPECT_TRUE(monitor->hasInputMonitor());
    EXPECT_EQ(source.monitorCount(), 1u);
}

// ---- sampling ----

struct PollTimerCase {
    const char* name;
    bool suspended;
    bool forcePoll;
    bool trackGaze;
    bool holdWand;
    std::optional<double> interval;
};

class PollTimerTable : public WandMonitorTest, public ::testing::WithParamInterface<PollTimerCase> {};

TEST_P(PollTimerTable, RunsOnlyWhileNeeded) {
    const PollTimerCase& c = GetParam();
    startRunning();
    if (c.holdWand) {
        source.setModifiers(pointer::kOption);
        loop.advance(0.4);
    }
    monitor->setPollingState(c.suspended, c.forcePoll, c.trackGaze);
    EXPECT_EQ(monitor->activePollInterval(), c.interval);
    // Listening depends on suspension alone: with no timer needed, the monitor still hears events,
    // which is how the modifier can wake it.
    EXPECT_EQ(monitor->hasInputMonitor(), !c.suspended);
}

// Suspension outranks everything, then a forced or held wand takes the wand's rate, then the gaze
// takes its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, PollTimerTable,
    ::testing::Values(PollTimerCase{"NothingNeeded", false, false, false, false, std::nullopt},
                      PollTimerCase{"GazeOnly", false, false, true, false, WandInputMonitor::kGazePollSeconds},
                      PollTimerCase{"ManualWand", false, true, true, false, WandInputMonitor::kWandPollSeconds},
                      PollTimerCase{"WandHeld", false, false, true, true, WandInputMonitor::kWandPollSeconds},
                      PollTimerCase{"Suspended", true, true, true, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WandMonitorTest, GazeOnlyMovesNotifyAtMostEveryFortySevenMillisecondsUnlessForced) {
    startRunning(true);
    loop.advance(0.1);
    source.moveTo({100, 100});
    EXPECT_EQ(changes, 1);
    // 0.03 s later: the poll is throttled and the sample stays.
    loop.advance(0.03);
    changes = 0;
    source.location = Point{140, 100};
    source.send({WandInputEvent::Kind::pointerMoved});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(monitor->mouseScreenLocation, (Point{100, 100}));
    monitor->poll(true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(monitor->mouseScreenLocation, (Point{140, 100}));
}

TEST_F(WandMonitorTest, JitterOfHalfAPointDoesNotNotify) {
    startRunning(true);
    source.moveTo({200, 200});
    loop.advance(0.1);
    changes = 0;
    // The shift is 0.42 points (0.3 on each axis), under half a point. The sample keeps its old
    // value too, so it still names the place last notified.
    source.moveTo({200.3, 200.3});
    loop.advance(0.1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(monitor->mouseScreenLocation, (Point{200, 200}));
    source.moveTo({201, 200});
    EXPECT_EQ(changes, 1);
}

TEST_F(WandMonitorTest, TheGazeTimerSamplesAPointerThatSendsNoEvents) {
    source.sendsEvents = false;
    startRunning(true);
    loop.advance(0.1);
    changes = 0;
    source.location = Point{500, 300};  // moved without a word
    loop.advance(0.06);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(monitor->mouseScreenLocation, (Point{500, 300}));
}

// Eyes on a pointer that stands still read it four times a second; a reported move brings
// the twenty back at once, and a pointer moved without a word (warped) is still seen.
TEST_F(WandMonitorTest, EyesOnAStillPointerRestUntilItMoves) {
    startRunning(true);
    loop.advance(0.2);
    EXPECT_EQ(monitor->activePollInterval(), std::optional<double>(WandInputMonitor::kGazeRestPollSeconds));
    int reads = source.locationReads;
    int aheadReads = source.aheadLocationReads;
    loop.advance(2.0);
    // Four readings a second over 2.0 s give 8; the phase of the timer can shift that by one.
    EXPECT_NEAR(source.locationReads - reads, 2.0 / WandInputMonitor::kGazeRestPollSeconds, 1.0);
    // Each resting reading may take the answer to a question the last one sent ahead.
    EXPECT_EQ(source.aheadLocationReads - aheadReads, source.locationReads - reads);
    EXPECT_EQ(source.lastAheadAgeSeconds, WandInputMonitor::kGazeRestReadingAgeSeconds);

    reads = source.locationReads;
    aheadReads = source.aheadLocationReads;
    source.moveTo({100, 100});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(monitor->activePollInterval(), std::optional<double>(WandInputMonitor::kGazePollSeconds));
    // The event itself causes a single reading, and a fresh one: an answer asked for before the
    // move would give the old place.
    EXPECT_EQ(source.locationReads - reads, 1);
    EXPECT_EQ(source.aheadLocationReads, aheadReads) << "a reported move is read as it is";
    reads = source.locationReads;
    loop.advance(0.05);
    EXPECT_EQ(source.locationReads - reads, 1);
    EXPECT_EQ(source.aheadLocationReads - aheadReads, 1);
    EXPECT_EQ(source.lastAheadAgeSeconds, 2 * WandInputMonitor::kGazePollSeconds);

    loop.advance(0.3);
    ASSERT_EQ(monitor->activePollInterval(), std::optional<double>(WandInputMonitor::kGazeRestPollSeconds));
    changes = 0;
    source.location = Point{400, 300};  // warped: no event
    loop.advance(WandInputMonitor::kGazeRestPollSeconds + 0.01);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(monitor->mouseScreenLocation, (Point{400, 300}));
    EXPECT_EQ(monitor->activePollInterval(), std::optional<double>(WandInputMonitor::kGazePollSeconds));
}

// The wand's and the gaze's polls keep their rates, each reading waiting at most a frame for
// the wake-up of another timer: beside a clock of 60 frames a second (the walking cat's),
// whatever its phase, they cost the loop no wake-up of their own.
TEST_F(WandMonitorTest, ThePollsKeepTheirRatesInTheWakeUpsOfAFrameClock) {
    struct Case {
        const char* name;
        bool forcePoll;
        double period;
    };
    for (const Case& c : {Case{"wand", true, WandInputMonitor::kWandPollSeconds},
                          Case{"gaze", false, WandInputMonitor::kGazePollSeconds}}) {
        SCOPED_TRACE(c.name);
        ManualRunLoop shared;
        shared.setSharesWakeUps(true);
        FakeWandInputSource pointer{shared};
        WandInputMonitor polls(shared, &pointer, &defaults);
        polls.start();
        polls.setPollingState(false, c.forcePoll, true);
        ASSERT_EQ(polls.activePollInterval(), std::optional<double>(c.period));
        // The clock starts out of step with the poll; the pointer moves on each of its frames,
        // as under a walking cat, so the gaze never rests.
        shared.advance(0.007);
        int frames = 0;
        TimerHandle clock = shared.scheduleRepeating(1.0 / 60, [&] {
            ++frames;
            pointer.location = Point{static_cast<double>(frames * 3), 10};
        });
        shared.advance(0.5);
        const int reads = pointer.locationReads;
        const std::size_t wakeUps = shared.wakeUps();
        shared.advance(2.0);
        // 30 frames in the 0.5 s of settling in and 120 in the 2.0 s measured.
        EXPECT_EQ(frames, 150);
        // For the gaze, 2.0 / 0.05 makes 40 readings: sharing wake-ups may delay a reading but
        // must not thin them out.
        EXPECT_NEAR(pointer.locationReads - reads, 2.0 / c.period, 1.0);
        EXPECT_EQ(shared.wakeUps() - wakeUps, 120u) << "the clock's frames alone";
        polls.stop();
    }
}

TEST_F(WandMonitorTest, KeyAndButtonAgesComeFromTheSource) {
    make();
    EXPECT_EQ(monitor->secondsSinceLastKeyDown(), std::numeric_limits<double>::infinity());
    source.pressKey();
    source.pressButton(PointerButton::right);
    loop.advance(2);
    source.pressButton(PointerButton::left);
    // Key and right button at 0 s, left button at 2 s, asked at 3 s: ages 3, 3 and 1.
    loop.advance(1);
    EXPECT_DOUBLE_EQ(monitor->secondsSinceLastKeyDown(), 3);
    EXPECT_DOUBLE_EQ(monitor->secondsSinceLastMouseDown(PointerButton::right), 3);
    EXPECT_DOUBLE_EQ(monitor->secondsSinceLastMouseDown(PointerButton::left), 1);
    // Without a source the age is infinite, as if no key had been pressed, so a test for a recent
    // key fails instead of seeing age 0. Starting and polling must also do without source and
    // defaults.
    WandInputMonitor blind(loop, nullptr, nullptr);
    EXPECT_EQ(blind.secondsSinceLastKeyDown(), std::numeric_limits<double>::infinity());
    blind.start();
    blind.poll(true);
    EXPECT_FALSE(blind.isModifierHeld().value());
}

}  // namespace
