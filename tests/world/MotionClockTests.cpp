// The motion clock: which mode is needed, the frame source, low-power gathering, the
// watchdog and the fallback timer.
#include "WorldFixture.hpp"
#include "characters/CharacterDirector.hpp"
#include "world/tutorial/WandTutorial.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using M = MotionClockMode;

// Follows the motion clock from the choice of a mode down to single frames. The world works out
// the mode it needs from activity, presence and visibility, and the driver runs that mode on a
// frame link or, failing that, on a fallback timer. The ambient tick watches for a link gone
// silent. Low-power modes gather frames into fewer steps, and a step stays within 0 to 0.05 s. The
// later tests use the driver, the watchdog and the links without a world, on a hand-driven loop.
struct ModeCase {
    const char* name;
    std::function<void(PlaygroundWorld&, HerePresence&)> setup;
    M mode;
};

class NeededMode : public WorldTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(NeededMode, FollowsWhatMoves) {
    build();
    // The setup gets the presence object as well, because the pet's device is set there and not on
    // the world.
    GetParam().setup(w(), presence);
    EXPECT_EQ(w().neededMotionClockMode(), GetParam().mode);
}

// A pet at rest needs 10 Hz, and dozing lowers that to 6. Anything that moves needs the full rate;
// a swing tilt of 0.5 is enough without any change of activity. Being on another device stops the
// clock, and so does the stretch preparation, although the pet is still here.
INSTANTIATE_TEST_SUITE_P(
    Table, NeededMode,
    ::testing::Values(
        ModeCase{"restingOnTree", [](PlaygroundWorld&, HerePresence&) {}, M::lowPower10Hz},
        ModeCase{"dozing",
                 [](PlaygroundWorld& w, HerePresence&) { w.director().setPresence(PelkoPresence::dozing); },
                 M::lowPower6Hz},
        ModeCase{"away", [](PlaygroundWorld&, HerePresence& p) { p.setLocation(MacPetLocation::watch); }, M::stopped},
        ModeCase{"falling", [](PlaygroundWorld& w, HerePresence&) { w.setActivity(K::falling); }, M::full},
        ModeCase{"hidden",
                 [](PlaygroundWorld& w, HerePresence&) {
                     // Falling alone needs the full rate, as the row above shows, so a stopped
                     // clock here proves that hiding outranks movement.
                     w.setActivity(K::falling);
                     w.setManuallyHidden(true);
                 },
                 M::stopped},
        ModeCase{"tutorial", [](PlaygroundWorld& w, HerePresence&) { w.tutorialFamily().setShowingWandTutorial(true); }, M::full},
        ModeCase{"swingingHere", [](PlaygroundWorld& w, HerePresence&) { w.setSwingTilt(0.5); }, M::full},
        ModeCase{"sedentaryPrep", [](PlaygroundWorld& w, HerePresence&) { w.setActivity(K::sedentaryStretchPrep); },
                 M::stopped},
        ModeCase{"arrival",
                 [](PlaygroundWorld& w, HerePresence&) {
                     w.setActivity(PlaygroundActivity::arrivingClimb(PetDeviceKind::iphone, PetTravelReason::call));
                 },
                 M::full}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldTest, KickRunsTheLoopAtFullWhenNothingLowerIsNeeded) {
    build();
    w().setActivity(K::sedentaryStretchPrep);
    // The table above gives stopped for this activity, yet a kick still starts the driver, and at
    // the full rate.
    w().kickMotionLoop();
    EXPECT_EQ(w().motionDriver().mode(), M::full);
    EXPECT_TRUE(w().motionDriver().hasLink());
}

TEST_F(WorldTest, StopIfIdleNeverStartsAStoppedDriver) {
    build();
    // The driver has not been started yet, so the idle check has nothing to stop and must not
    // start it by choosing a mode.
    w().stopMotionLoopIfIdle();
    EXPECT_FALSE(w().motionDriver().isRunning());
}

// Counts the world's steps by the stage's lead write-back: each motion tick runs one step.
TEST_F(WorldTest, RestingPetStepsAtTenHzAndDozingAtSixWithStepsOfAtMostFiftyMilliseconds) {
    build();
    w().start();
    ASSERT_EQ(w().motionDriver().mode(), M::lowPower10Hz);
    double last = w().lastMotionStep();
    int steps = 0;
    // 200 advances of 5 ms make one second. A poll is far shorter than the 100 ms between steps,
    // so no two steps fall into one poll and get counted as one.
    for (int i = 0; i < 200; ++i) {
        loop.advance(0.005);
        if (w().lastMotionStep() != last) {
            ++steps;
            last = w().lastMotionStep();
        }
    }
    // The tolerance of one allows for where the second begins between two steps.
    EXPECT_NEAR(steps, 10, 1);  // one second

    w().director().setPresence(PelkoPresence::dozing);
    // The new mode is not asserted at once: 0.2 s leaves room for ticks at the old 10 Hz rate to
    // pick up the change.
    loop.advance(0.2);
    ASSERT_EQ(w().motionDriver().mode(), M::lowPower6Hz);
    // Count and reference restart here, so steps from the changeover are left out.
    steps = 0;
    last = w().lastMotionStep();
    for (int i = 0; i < 200; ++i) {
        loop.advance(0.005);
        if (w().lastMotionStep() != last) {
            ++steps;
            last = w().lastMotionStep();
        }
    }
    EXPECT_NEAR(steps, 6, 1);
}

TEST_F(WorldTest, ScreenSaverStopsTheClockAndWakingRestartsIt) {
    build();
    w().start();
    ASSERT_TRUE(w().motionDriver().isRunning());
    systemIdle.screenSaver = true;
    loop.advance(2.0);  // the idle monitor's poll
    EXPECT_FALSE(w().motionDriver().isRunning());
    // A dark screen also means the user left: the pet settles for a few seconds first.
    loop.advance(6.0);
    EXPECT_FALSE(w().motionDriver().isRunning());
    // With the clock asleep the number of timers must hold steady for ten seconds; a growing count
    // would mean that something keeps scheduling new ones.
    const auto timersAsleep = loop.pendingTimers();
    loop.advance(10);
    EXPECT_FALSE(w().motionDriver().isRunning());
    EXPECT_EQ(loop.pendingTimers(), timersAsleep);
    systemIdle.screenSaver = false;
    // Waking is also noticed by polling, so the clock needs this time before it runs again.
    loop.advance(2.0);
    EXPECT_TRUE(w().motionDriver().isRunning());
}

// A frame source that can be silenced, to drive the watchdog.
struct SilentLinks {
    // Counts the links the factory has handed out; two means one rebuild.
    int made = 0;
    // The links share this flag by reference, so a link built while it is set is silent from its
    // first frame. That is what makes the rebuild fail.
    bool silent = false;
    std::vector<std::function<void(const MotionFrame&)>> callbacks;
};

// Delivers frames from a repeating run-loop timer. When silenced, the timer goes on firing but
// passes nothing on, so the link still exists and only the missing frames can give it away.
class SilencedLink final : public MotionFrameLink {
public:
    SilencedLink(ManualRunLoop& loop, SilentLinks& state, double fps, std::function<void(const MotionFrame&)> fn)
        : loop_(loop), state_(state), fn_(std::move(fn)) {
        // Setting the rate is what starts the timer, so the link delivers from construction on.
        setFramesPerSecond(fps);
    }
    void setFramesPerSecond(double fps) override {
        const double interval = 1.0 / fps;
        timer_ = loop_.scheduleRepeating(interval, [this, interval] {
            if (state_.silent) return;
            const double now = loop_.uptimeSeconds();
            // A frame carries the current time, its duration, the time one interval ahead, and the
            // current time again.
            fn_({now, interval, now + interval, now});
        });
    }

private:
    ManualRunLoop& loop_;
    SilentLinks& state_;
    std::function<void(const MotionFrame&)> fn_;
    TimerHandle timer_;
};

TEST_F(WorldTest, WatchdogRebuildsASilentLinkOnceThenFallsBackToTheTimer) {
    SilentLinks links;
    frameLinks = [&](double fps, std::function<void(const MotionFrame&)> fn) -> std::unique_ptr<MotionFrameLink> {
        ++links.made;
        return std::make_unique<SilencedLink>(loop, links, fps, std::move(fn));
    };
    build();
    w().start();
    ASSERT_EQ(links.made, 1);
    loop.advance(0.5);
    links.silent = true;
    loop.advance(0.55);  // the ambient tick at 1 s has seen only 0.5 s of silence
    EXPECT_EQ(links.made, 1);
    loop.advance(1.0);  // the next one rebuilds the link
    EXPECT_EQ(links.made, 2);
    EXPECT_TRUE(w().motionDriver().hasLink());
    loop.advance(1.0);  // still silent after the rebuild
    EXPECT_FALSE(w().motionDriver().hasLink());
    EXPECT_TRUE(w().motionDriver().hasFallbackTimer());
    // The timer keeps the world stepping.
    const double last = w().lastMotionStep();
    loop.advance(0.3);
    EXPECT_GT(w().lastMotionStep(), last);
}

TEST_F(WorldTest, NoLinkMeansTheFallbackTimerWithClampedSteps) {
    // A factory that returns null tells the driver that there is no link to be had.
    frameLinks = [](double, std::function<void(const MotionFrame&)>) -> std::unique_ptr<MotionFrameLink> {
        return nullptr;
    };
    build();
    w().setActivity(K::hopping);
    w().kickMotionLoop();
    EXPECT_TRUE(w().motionDriver().hasFallbackTimer());
    // The mode is the same as with a link; only the source of the frames differs.
    EXPECT_EQ(w().motionDriver().mode(), M::full);
}

struct DeltaCase {
    std::optional<double> previous;
    double timestamp;
    double duration;
    double expected;
};

class FrameDelta : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(FrameDelta, IsNeverNegativeOrAboveFiftyMilliseconds) {
    MacDisplayLinkWatchdog dog;
    dog.lastLinkTimestamp = GetParam().previous;
    // Starting from one attempt lets the check for zero below prove that a delivered frame clears
    // the count, so a later silence can be answered with a rebuild again.
    dog.rebuildAttempts = 1;
    EXPECT_DOUBLE_EQ(dog.recordCallback(GetParam().timestamp, GetParam().duration, 5), GetParam().expected);
    EXPECT_EQ(dog.rebuildAttempts, 0);
}

// Without an earlier timestamp the frame's duration counts, and a negative duration becomes 1/60.
// From 1.0 to 1.01 the difference counts and the duration of 0.1 is ignored. A gap of 2 s is cut
// to 0.05. A timestamp that runs backward falls back to the duration, 0.02. The long literal is
// there because 1.01 minus 1.0 in doubles is five units in the last place from 0.01, more than the
// four EXPECT_DOUBLE_EQ allows.
INSTANTIATE_TEST_SUITE_P(Table, FrameDelta,
                         ::testing::Values(DeltaCase{std::nullopt, 1.0, 1.0 / 120, 1.0 / 120},
                                           DeltaCase{std::nullopt, 1.0, -1, 1.0 / 60},
                                           DeltaCase{1.0, 1.01, 0.1, 0.01000000000000001},
                                           DeltaCase{1.0, 3.0, 0.1, 0.05},
                                           DeltaCase{2.0, 1.0, 0.02, 0.02}));

TEST(MotionDriver, LowPowerGathersFramesAndRestartsTheSumOnModeChange) {
    ManualRunLoop loop;
    std::function<void(const MotionFrame&)> deliver;
    struct NullLink final : MotionFrameLink {
        // The link ignores the requested rate, so any thinning of the frames comes from the
        // driver's own gathering.
        void setFramesPerSecond(double) override {}
    };
    MotionDisplayLinkDriver driver(loop, [&](double, std::function<void(const MotionFrame&)> fn) {
        // The driver's callback is kept so that the test can hand in frames at times it chooses.
        deliver = std::move(fn);
        return std::make_unique<NullLink>();
    });
    std::vector<double> ticks;
    driver.start(M::lowPower6Hz, [&](double dt, double) { ticks.push_back(dt); });
    auto frame = [&](double t) { deliver({t, 0.05, t + 0.05, t}); };
    frame(1.00);  // the first frame counts its duration
    frame(1.05);
    EXPECT_TRUE(ticks.empty());
    frame(1.10);  // three frames of 0.05 s: one step of 0.05 s
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_DOUBLE_EQ(ticks[0], 0.05);
    frame(1.15);
    // One frame of 0.05 s has been gathered since the last tick. If the sum were kept, the frame
    // at 1.20 would bring it to 0.10 and tick; after the restart that takes until 1.25.
    driver.setMode(M::lowPower10Hz);  // the sum restarts
    frame(1.20);
    EXPECT_EQ(ticks.size(), 1u);
    frame(1.25);
    EXPECT_EQ(ticks.size(), 2u);
}

// A link never ticks faster than the screen refreshes: the run-loop link over a second of
// virtual time, asked for the full rate and for the resting rate.
struct ScreenRateCase {
    const char* name;
    std::optional<double> screenFramesPerSecond;  // none: no screen rate asked
    double requested;
    int ticks;
};

class LinkScreenRate : public ::testing::TestWithParam<ScreenRateCase> {};

TEST_P(LinkScreenRate, CapsTheRequestedRate) {
    const ScreenRateCase& c = GetParam();
    ManualRunLoop loop;
    std::function<double()> screen;
    // No function at all and a function that answers 0 are separate cases, and neither one caps
    // the rate.
    if (c.screenFramesPerSecond) screen = [rate = *c.screenFramesPerSecond] { return rate; };
    int ticks = 0;
    auto link = runLoopFrameLinks(loop, screen)(c.requested, [&](const MotionFrame&) { ++ticks; });
    // The advances add up to one second, so the tick count equals the rate in Hz.
    for (int i = 0; i < 1000; ++i) loop.advance(0.001);
    EXPECT_NEAR(ticks, c.ticks, 1);
}

// The lower of the two rates wins: 120 on a 60 Hz screen gives 60, while 10 on the same screen
// stays 10.
INSTANTIATE_TEST_SUITE_P(
    Rates, LinkScreenRate,
    ::testing::Values(ScreenRateCase{"fullOnA60HzScreen", 60.0, 120, 60},
                      ScreenRateCase{"fullOnA144HzScreen", 144.0, 120, 120},
                      ScreenRateCase{"restingOnA60HzScreen", 60.0, 10, 10},
                      ScreenRateCase{"fullWhenTheScreenKnowsNoRate", 0.0, 120, 120},
                      ScreenRateCase{"fullWithoutAScreenRate", std::nullopt, 120, 120}),
    [](const auto& info) { return std::string(info.param.name); });

// A rate set later is capped by the screen's rate at that moment (the world's mode changes).
TEST(LinkScreenRateChange, ARateSetLaterIsCappedToo) {
    ManualRunLoop loop;
    double screen = 60;
    int ticks = 0;
    auto link = runLoopFrameLinks(loop, [&] { return screen; })(10, [&](const MotionFrame&) { ++ticks; });
    // The link was made at 10, below the cap, so this is the first request the 60 Hz screen
    // limits.
    link->setFramesPerSecond(120);
    for (int i = 0; i < 1000; ++i) loop.advance(0.001);
    EXPECT_NEAR(ticks, 60, 1);
    screen = 75;
    // The same request of 120 now gives 75, so the cap is asked for again and not remembered from
    // the first time.
    link->setFramesPerSecond(120);
    ticks = 0;
    for (int i = 0; i < 1000; ++i) loop.advance(0.001);
    EXPECT_NEAR(ticks, 75, 1);
}

}  // namespace
}  // namespace nappaw::test
