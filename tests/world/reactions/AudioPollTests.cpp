// When the world polls the audio meter: the gates of the monitor refresh and of each tick,
// the 60 s back-off after a failed start, and what a tick reads of the sample.
#include "world/reactions/AudioWorldFixture.hpp"
#include "wellness/MacIdleMonitor.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;
using Knobs = AudioWorldKnobs;

// Each row closes at most one gate on a world that could otherwise listen, so a failing row names
// the gate that was missed.
struct Gate {
    std::string name;
    std::function<void(const Knobs&)> apply;  // before the world starts
    bool polls;
};

class AudioPollGate : public AudioWorldTest, public ::testing::WithParamInterface<Gate> {};

TEST_P(AudioPollGate, DecidesWhetherThePollRuns) {
    buildAudio();
    // The switch goes on first and the row is applied after it, which lets the switchOff row turn
    // it off again. The world starts last, so the gates are already in place when it first weighs
    // them.
    capabilities.setAudioReactEnabled(true);
    GetParam().apply(knobs());
    w().start();
    // The poll, the meter and the capture are checked against the same value because they must run
    // and stop together. A capture left open without a poll would fail here.
    EXPECT_EQ(w().reactionsFamily().isAudioPollRunning(), GetParam().polls);
    EXPECT_EQ(meter.isRunning(), GetParam().polls);
    EXPECT_EQ(capture.isCapturing(), GetParam().polls);
    // A closed gate is not a failed start. If it set the back-off, opening the gate would be
    // followed by a minute without listening.
    EXPECT_EQ(w().audioTapRetryBlockedUntil(), 0) << "no attempt failed";
}

INSTANTIATE_TEST_SUITE_P(
    Gates, AudioPollGate,
    ::testing::Values(Gate{"allowed", [](const Knobs&) {}, true},
                      Gate{"switchOff", [](const Knobs& t) { t.capabilities.setAudioReactEnabled(false); }, false},
                      Gate{"noSoundServer", [](const Knobs& t) { t.capture.isAvailable = false; }, false},
                      Gate{"petAway", [](const Knobs& t) { t.presence.setLocation(MacPetLocation::watch); }, false},
                      Gate{"playgroundHidden", [](const Knobs& t) { t.world.setManuallyHidden(true); }, false},
                      Gate{"screenAsleep", [](const Knobs& t) { t.systemIdle.screenSaver = true; }, false},
                      Gate{"reduceMotion", [](const Knobs& t) { t.reduceMotion.set(true); }, false}),
    [](const auto& info) { return info.param.name; });

// Each row pairs a way to end listening with the step that takes it back, so the test can check
// both directions on one world.
struct Ending {
    std::string name;
    std::function<void(const Knobs&)> end;
    std::function<void(const Knobs&)> undo;
};

class AudioPollEnding : public AudioWorldTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(AudioPollEnding, StopsEverythingAndItsReturnListensAgain) {
    buildAudio();
    startListening();
    // Five seconds are more than the 3.5 s of music needed before swaying starts. The tilt is then
    // really away from zero, and its return to zero afterwards means something.
    hearFor(0.3, 5);  // music: the pet sways
    ASSERT_TRUE(listening());
    ASSERT_NE(w().directAudioSwayTiltDegrees().value(), 0);
    GetParam().end(knobs());
    // Gives a poll tick time to run. The row in which the sound server goes away depends on it,
    // since only the tick notices that.
    loop.advance(0.1);
    EXPECT_TRUE(silent());
    EXPECT_EQ(w().directAudioSwayTiltDegrees().value(), 0);
    // Both the planner and the sample must be back at their default values. Old music or an old
    // spike would otherwise count when listening begins again.
    EXPECT_EQ(w().reactionsFamily().audioReactionPlanner(), MacAudioReactionPlanner{});
    EXPECT_EQ(meter.sample(), MacSystemAudioMeter::Sample{});
    GetParam().undo(knobs());
    loop.advance(0.1);
    // The refresh is asked for explicitly because not every undo causes one: the sound server's
    // row merely sets a flag on the capture.
    w().refreshExecutionPowerState();
    EXPECT_TRUE(listening());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, AudioPollEnding,
    ::testing::Values(
        Ending{"switchTurnedOff", [](const Knobs& t) { t.capabilities.setAudioReactEnabled(false); },
               [](const Knobs& t) { t.capabilities.setAudioReactEnabled(true); }},
        Ending{"petLeftForAnotherDevice", [](const Knobs& t) { t.presence.setLocation(MacPetLocation::iphone); },
               [](const Knobs& t) { t.presence.setLocation(MacPetLocation::mac); }},
        Ending{"playgroundHidden", [](const Knobs& t) { t.world.setManuallyHidden(true); },
               [](const Knobs& t) { t.world.setManuallyHidden(false); }},
        Ending{"reduceMotionOn", [](const Knobs& t) { t.reduceMotion.set(true); },
               [](const Knobs& t) { t.reduceMotion.set(false); }},
        Ending{"screenSaverStarted",
               [](const Knobs& t) {
                   t.systemIdle.screenSaver = true;
                   // The screen saver flag is only read when the idle monitor ticks, so the tick
                   // has to follow the change.
                   t.idleMonitor.tick();
               },
               [](const Knobs& t) {
                   t.systemIdle.screenSaver = false;
                   t.idleMonitor.tick();
               }},
        // Noticed by the tick itself: nothing else refreshes the monitors.
        Ending{"soundServerWentAway", [](const Knobs& t) { t.capture.isAvailable = false; },
               [](const Knobs& t) { t.capture.isAvailable = true; }}),
    [](const auto& info) { return info.param.name; });

TEST_F(AudioWorldTest, AFailedStartBlocksNewAttemptsForAMinuteOfUptime) {
    buildAudio();
    capture.startError = SystemAudioCaptureError::refused;
    startListening();
    const double failedAt = loop.uptimeSeconds();
    // The refused attempt is counted as a start, which is why the successful one later brings the
    // count to 2.
    EXPECT_EQ(capture.starts, 1);
    EXPECT_FALSE(w().reactionsFamily().isAudioPollRunning());
    EXPECT_DOUBLE_EQ(w().audioTapRetryBlockedUntil(), failedAt + 60);

    // The capture would now start without error, so during the next 59.9 s only the back-off can
    // hold it back.
    capture.startError.reset();
    loop.advance(59.9);
    w().refreshExecutionPowerState();
    // The direct call must respect the back-off as well, not just the refresh.
    w().reactionsFamily().startAudioPoll();
    EXPECT_EQ(capture.starts, 1) << "tried again inside the minute";
    // This brings the time since the failure to 60.1 s, just past the block, after the check at
    // 59.9 s just before its end.
    loop.advance(0.2);
    w().refreshExecutionPowerState();
    EXPECT_EQ(capture.starts, 2);
    EXPECT_TRUE(listening());
    // A successful start clears the stamp instead of leaving an expired time behind.
    EXPECT_EQ(w().audioTapRetryBlockedUntil(), 0);
}

TEST_F(AudioWorldTest, TurningTheSwitchOffAndOnRetriesAtOnce) {
    buildAudio();
    capture.startError = SystemAudioCaptureError::noServer;
    startListening();
    ASSERT_GT(w().audioTapRetryBlockedUntil(), 0);
    capabilities.setAudioReactEnabled(false);
    // Turning the switch off forgets the failure. One second later, far inside the minute, turning
    // it on starts listening without a separate refresh.
    EXPECT_EQ(w().audioTapRetryBlockedUntil(), 0);
    capture.startError.reset();
    loop.advance(1);
    capabilities.setAudioReactEnabled(true);
    EXPECT_TRUE(listening());
}

TEST_F(AudioWorldTest, WithNothingToListenToTheRefreshNeverStartsAndADirectStartBlocks) {
    buildAudio();
    capture.isAvailable = false;
    startListening();
    for (int i = 0; i < 3; ++i) {
        w().refreshExecutionPowerState();
        EXPECT_FALSE(w().reactionsFamily().isAudioPollRunning());
    }
    // The refresh looks at availability before it tries to start, so repeated refreshes neither
    // count as attempts nor set the back-off.
    EXPECT_EQ(capture.starts, 0);
    EXPECT_EQ(w().audioTapRetryBlockedUntil(), 0);

    // A loud sample is planted so that the next check can show that the failed direct start wipes
    // it.
    meter.setSample({0.7, loop.uptimeSeconds()});
    w().reactionsFamily().startAudioPoll();
    EXPECT_EQ(meter.sample(), MacSystemAudioMeter::Sample{});
    // The direct start treats an absent source as a failure and blocks for 60 s, yet capture.start
    // is not reached. This is where it differs from the refresh above.
    EXPECT_DOUBLE_EQ(w().audioTapRetryBlockedUntil(), loop.uptimeSeconds() + 60);
    EXPECT_FALSE(w().reactionsFamily().isAudioPollRunning());
    EXPECT_EQ(capture.starts, 0);
}

// The backend answers from its last look and says, on its own thread, when that changes:
// the world weighs its monitors again on the main actor, starting the poll once there is
// something to listen to and stopping it once there is not.
TEST_F(AudioWorldTest, TheBackendsWordThatItsAnswerChangedStartsAndStopsThePoll) {
    buildAudio();
    capture.isAvailable = false;
    startListening();
    EXPECT_FALSE(w().reactionsFamily().isAudioPollRunning());

    capture.isAvailable = true;
    ASSERT_TRUE(capture.notifyAvailabilityChanged());
    EXPECT_FALSE(w().reactionsFamily().isAudioPollRunning()) << "weighed on the backend's thread";
    // Runs the work queued for the main actor; until then the notice has changed nothing.
    loop.runPending();
    EXPECT_TRUE(listening());

    capture.isAvailable = false;
    ASSERT_TRUE(capture.notifyAvailabilityChanged());
    loop.runPending();
    EXPECT_TRUE(silent());
    EXPECT_EQ(w().audioTapRetryBlockedUntil(), 0);
}

TEST_F(AudioWorldTest, TheMeterKeepsRunningBetweenTicksAndTheWorldsStopEndsIt) {
    buildAudio();
    startListening();
    // Two seconds of silence span many ticks. Silence alone must not close the capture, and a tick
    // must not open it a second time.
    hearFor(0.0, 2);
    EXPECT_EQ(capture.starts, 1);
    EXPECT_EQ(capture.stops, 0);
    w().stop();
    EXPECT_TRUE(silent());
}

struct SampleAge {
    std::string name;
    double peak;
    std::optional<double> ageSeconds;  // none: no sample ever
    bool startles;
};

class AudioSampleAge : public AudioWorldTest, public ::testing::WithParamInterface<SampleAge> {};

TEST_P(AudioSampleAge, AnOldSampleCountsAsSilence) {
    addGraphClips();
    addClip("act.airplane", 150);
    buildAudio();
    startListening();
    ASSERT_TRUE(listening());
    // Stamp the sample just before the next poll fires.
    loop.advance(0.05);
    // The loop stands 0.05 s before the next poll, so stamping relative to pollAt gives the sample
    // its exact age when it is read. With an age of 0.24 it is stamped 0.19 s before the present
    // moment.
    const double pollAt = loop.uptimeSeconds() + 0.05;
    if (GetParam().ageSeconds) meter.setSample({GetParam().peak, pollAt - *GetParam().ageSeconds});
    loop.advance(0.05);
    // Every row is equally loud, so age alone decides: 0.24 s still startles and 0.26 s does not.
    // The planner and the clip log must agree on it.
    EXPECT_EQ(w().reactionsFamily().audioReactionPlanner().lastStartleAt > 0, GetParam().startles);
    EXPECT_EQ(logged("打断起片(user) mood act.airplane[0…末]"), GetParam().startles);
}

INSTANTIATE_TEST_SUITE_P(Ages, AudioSampleAge,
                         ::testing::Values(SampleAge{"fresh", 0.9, 0.1, true},
                                           SampleAge{"justFresh", 0.9, 0.24, true},
                                           SampleAge{"stalled", 0.9, 0.26, false},
                                           SampleAge{"neverSampled", 0.9, std::nullopt, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(AudioWorldTest, ATickAfterALongGapStepsAtMostThreeTenths) {
    buildAudio();
    startListening();
    ASSERT_TRUE(w().reactionsFamily().isAudioPollRunning());
    // The main thread was held up: the next tick comes 2 s after the last one (nothing else
    // runs meanwhile, the ambient tick that would start the poll again included).
    w().stop();
    loop.advance(2);
    w().reactionsFamily().audioPollTick();
    // The gap of 2 s is cut to 0.3 s. That the value is exactly 0.3 also shows that the silence
    // count began at zero after the stop.
    EXPECT_DOUBLE_EQ(w().reactionsFamily().audioReactionPlanner().silenceSeconds, 0.3);
    // And one at once after it steps the least.
    w().reactionsFamily().audioPollTick();
    // No virtual time has passed between the two ticks, yet the second adds the smallest step of
    // 0.02 s: 0.3 + 0.02 = 0.32.
    EXPECT_DOUBLE_EQ(w().reactionsFamily().audioReactionPlanner().silenceSeconds, 0.32);
}

TEST_F(AudioWorldTest, ABenchWorldNeverListens) {
    buildAudio(PlaygroundWorldMode::bench);
    startListening();
    w().refreshExecutionPowerState();
    EXPECT_TRUE(silent());
    // A bench world must not even ask whether sound is available, so the mode is checked ahead of
    // the backend.
    EXPECT_EQ(capture.availabilityChecks, 0);
}

TEST_F(AudioWorldTest, WithTheSwitchOffTheServerIsNeverAsked) {
    buildAudio();
    w().start();
    // The switch is weighed before availability on each refresh, and also during the 3 s of
    // ordinary running that follow. Swapping the two checks would make the count rise.
    for (int i = 0; i < 5; ++i) w().refreshExecutionPowerState();
    loop.advance(3);
    EXPECT_EQ(capture.availabilityChecks, 0);
    EXPECT_TRUE(silent());
}

}  // namespace
}  // namespace nappaw::test
