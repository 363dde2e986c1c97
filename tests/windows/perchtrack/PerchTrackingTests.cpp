// Following the perched window: rates, the 60 Hz boost and its fall-back, late readings,
// unavailable windows and their return, and the events' payloads.
#include <gtest/gtest.h>

#include <thread>

#include "windows/perchtrack/PerchTrackFixture.hpp"

namespace nappaw::perchtrack {
namespace {

using Mode = WindowPerchTracker::TrackingMode;
using Event = WindowPerchTracker::PerchEvent;
using Rate = WindowPerchTracker::PollRate;

constexpr Rect kHome{200, 300, 600, 400};
// Must equal the awake poll interval, since one tick of this length is expected to bring exactly
// one reading.
constexpr double kAwake = 0.1;
constexpr double kBoost = 1.0 / 60;

// Window 7 stands at kHome before each test, and perch() passes the same rectangle as the anchor,
// so a first reading of an untouched window is no move.
class TrackingTest : public PerchTrackTest {
protected:
    void SetUp() override { putWindow(7, kHome); }
    void perch(bool dozing = false) { tracker->setMode(Mode::perched(7, dozing), kHome); }
};

TEST_F(TrackingTest, TheSameModeTwiceKeepsOneTimerAndDozingSlowsItWithoutResettingTheClock) {
    perch();
    EXPECT_EQ(tracker->activePollRate(), Rate::stationaryAwake);
    EXPECT_EQ(loop.pendingTimers(), 1u);
    const std::uint64_t generation = tracker->pollGeneration();
    // Half of the awake interval passes, so a timer restarted by the repeated mode would show up
    // as a new generation.
    loop.advance(0.05);
    perch();
    EXPECT_EQ(loop.pendingTimers(), 1u);
    EXPECT_EQ(tracker->pollGeneration(), generation);  // the timer was not restarted
    tracker->setMode(Mode::perched(7, true), kHome);
    EXPECT_EQ(tracker->activePollRate(), Rate::stationaryDozing);
    EXPECT_EQ(loop.pendingTimers(), 1u);
    // The clock has reached 1000.05, yet the sample time is still that of the first perch:
    // changing only the dozing flag does not count as a reading.
    EXPECT_DOUBLE_EQ(tracker->lastSampleUptime(), 1000.0);
    // The dozing timer reads after 1/6 s, not 0.1 s.
    loop.advance(0.1);
    // The awake timer was due 0.05 s after the switch, so a count of zero here also shows that it
    // was replaced. The dozing interval runs from the switch.
    EXPECT_EQ(workerReads(), 0);
    tick(1.0 / 6 - 0.1);
    EXPECT_EQ(workerReads(), 1);
}

struct MoveCase {
    const char* name;
    double dx;
    bool reported;
};

// Tries both sides of the 0.5 pt threshold in both directions, so a comparison that forgot the
// absolute value would fail on the left-hand cases.
class MoveThresholdTest : public TrackingTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveThresholdTest, HalfAPointIsStillTheSameFrame) {
    perch();
    // This still reading makes the baseline a real sample, not merely the anchor passed in by
    // perch().
    tick(kAwake);
    ASSERT_TRUE(events.empty());
    moveWindow(7, kHome.offsetBy(GetParam().dx, 0));
    tick(kAwake);
    if (GetParam().reported) {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Event::Kind::movedOrResized);
        // A reported move also raises the rate, while a shift of 0.4 pt leaves both the event list
        // and the rate alone.
        EXPECT_EQ(tracker->activePollRate(), Rate::movingBoost60Hz);
    } else {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(tracker->activePollRate(), Rate::stationaryAwake);
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveThresholdTest,
                         ::testing::Values(MoveCase{"point4", 0.4, false}, MoveCase{"point6", 0.6, true},
                                           MoveCase{"point4Left", -0.4, false}, MoveCase{"point6Left", -0.6, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The delta follows the top-left corner alone: (200, 300) to (230, 290) gives (30, -10), although
// the size changes from 600 x 400 to 640 x 380 as well.
TEST_F(TrackingTest, AMoveReportsTheNewRectTheCornerDeltaAndTheTimeSinceTheLastReading) {
    perch();
    tick(kAwake);
    const Rect moved{230, 290, 640, 380};
    moveWindow(7, moved);
    tick(kAwake);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::Kind::movedOrResized);
    EXPECT_EQ(events[0].newRect, moved);  // playground points: the panel's 20 pt taken off
    EXPECT_NEAR(events[0].delta.x, 30, 1e-9);
    EXPECT_NEAR(events[0].delta.y, -10, 1e-9);
    EXPECT_NEAR(events[0].dt, kAwake, 1e-9);
    EXPECT_EQ(tracker->lastReportedRect(), moved);
    EXPECT_DOUBLE_EQ(tracker->lastMovementDetectedUptime(), loop.uptimeSeconds());
}

// sampleNow() counts as a reading, so the poll due 2 ms later measures its step from there. The
// reported dt is raised from 0.002 to 1/120 s; for this 5 pt move that means a speed of 600 pt/s
// where the raw step would give 2500.
TEST_F(TrackingTest, TwoReadingsTwoMillisecondsApartReportTheShortestStep) {
    perch();
    loop.advance(kAwake - 0.002);
    EXPECT_EQ(tracker->sampleNow(7), PerchWindowSnapshot::visible(kHome));
    moveWindow(7, kHome.offsetBy(5, 0));
    tick(0.002);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_DOUBLE_EQ(events[0].dt, 1.0 / 120);
}

// The parameter is the dozing flag, which decides the resting rate before the drag and after the
// boost.
class BoostFallBackTest : public TrackingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BoostFallBackTest, StaysAt60HzWhileMovingAndDropsBackAtTheFirstStillReadingAfter045s) {
    const bool dozing = GetParam();
    perch(dozing);
    tick(WindowPerchTracker::intervalSeconds(dozing ? Rate::stationaryDozing : Rate::stationaryAwake));
    // A drag of 0.3 s: one move per fast reading.
    double x = kHome.minX();
    for (int frame = 0; frame < 18; ++frame) {
        x += 4;
        moveWindow(7, kHome.offsetBy(x - kHome.minX(), 0));
        // The first move is still found at the resting interval, because the boost begins only
        // once a move has been read. The other 17 frames follow at 1/60 s.
        tick(frame == 0 ? WindowPerchTracker::intervalSeconds(dozing ? Rate::stationaryDozing : Rate::stationaryAwake)
                        : kBoost);
        ASSERT_EQ(tracker->activePollRate(), Rate::movingBoost60Hz) << frame;
    }
    EXPECT_EQ(events.size(), 18u);
    const double lastMove = tracker->lastMovementDetectedUptime();
    // Still readings keep the boost until 0.45 s have passed since the move.
    while (tracker->activePollRate() == Rate::movingBoost60Hz) {
        // Keeps the loop finite if the boost never ends. The rate can drop only when a reading
        // arrives, so up to one extra fast interval is allowed: 0.45 s is 27 readings at 60 Hz,
        // and rounding may push the drop to the next one.
        ASSERT_LT(loop.uptimeSeconds() - lastMove, 0.45 + kBoost) << "the boost never ended";
        tick(kBoost);
    }
    EXPECT_GE(loop.uptimeSeconds() - lastMove, 0.45 - 1e-9);
    EXPECT_EQ(tracker->activePollRate(), dozing ? Rate::stationaryDozing : Rate::stationaryAwake);
    EXPECT_EQ(events.size(), 18u);  // still readings report nothing
}

INSTANTIATE_TEST_SUITE_P(Dozing, BoostFallBackTest, ::testing::Bool());

enum class Loss : std::uint8_t { minimise, close };

// Runs one scenario for two kinds of loss. Minimising keeps the stack entry but marks it off
// screen; closing erases the entry, so the lookup finds nothing.
class UnavailableTest : public TrackingTest, public ::testing::WithParamInterface<Loss> {
protected:
    void lose() {
        switch (GetParam()) {
            case Loss::minimise: setOnScreen(7, false); break;
            case Loss::close: removeWindow(7); break;
        }
    }
    // A minimised window is moved before it is shown again, and a closed one is added anew under
    // the same id 7, which the tracker takes for the window it knew.
    void bringBack(Rect at) {
        switch (GetParam()) {
            case Loss::minimise:
                moveWindow(7, at);
                setOnScreen(7, true);
                break;
            case Loss::close: putWindow(7, at); break;
        }
    }
    Event expectedLoss() const { return GetParam() == Loss::minimise ? Event::minimized() : Event::closedOrHidden(); }
};

// Two polls while the window is away give two equal loss events, so a handler has to cope with
// repeats. The first visible reading afterwards gives one restored event and clears the
// unavailable flag.
TEST_P(UnavailableTest, ReportedOnEveryPollThenTheReturnIsRestoredVisibleWherever) {
    perch();
    tick(kAwake);
    lose();
    tick(kAwake);
    tick(kAwake);
    ASSERT_EQ(events, (std::vector<Event>{expectedLoss(), expectedLoss()}));
    EXPECT_TRUE(tracker->wasUnavailableSinceLastVisible());
    const Rect elsewhere{700, 500, 600, 400};
    bringBack(elsewhere);
    tick(kAwake);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2], Event::restoredVisible(elsewhere));  // not a move of 500 pt
    EXPECT_EQ(tracker->lastReportedRect(), elsewhere);
    EXPECT_FALSE(tracker->wasUnavailableSinceLastVisible());
    // The restored rectangle is now the baseline, so the next still reading is silent and the
    // return has not started a boost.
    tick(kAwake);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(tracker->activePollRate(), Rate::stationaryAwake);
}

INSTANTIATE_TEST_SUITE_P(Losses, UnavailableTest, ::testing::Values(Loss::minimise, Loss::close));

// Each reading belongs to the poll generation that sent it. Stopping changes the generation, which
// is how a late result can be told from a current one.
TEST_F(TrackingTest, AReadingThatArrivesAfterPollingStoppedIsDropped) {
    holdQueryReads();
    perch();
    loop.advance(kAwake);  // read A goes out and is held
    ASSERT_TRUE(tracker->isPollInFlight());
    const std::uint64_t generation = tracker->pollGeneration();
    tracker->setMode(Mode::inactive(), std::nullopt);
    // The flag clears at once although the query thread is still blocked in read A.
    EXPECT_FALSE(tracker->isPollInFlight());
    EXPECT_NE(tracker->pollGeneration(), generation);
    EXPECT_FALSE(tracker->lastReportedRect());

    perch();  // a fresh poll, recording the anchor again
    // Moved while A is held. A looks the window up only after its permit, so it will carry the new
    // place and would report a move if it were not dropped.
    moveWindow(7, kHome.offsetBy(40, 0));
    loop.advance(kAwake);  // read B queues behind A
    ASSERT_TRUE(tracker->isPollInFlight());

    permitQueryRead();  // A comes back late, with the moved window
    // settle() would not do here: it loops until no poll is in flight, and B still has no permit.
    ASSERT_TRUE(loop.waitForPost(5.0));
    loop.runPending();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(tracker->isPollInFlight());  // the old reading did not clear B's flag

    permitQueryRead();
    settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::Kind::movedOrResized);
    EXPECT_EQ(events[0].newRect, kHome.offsetBy(40, 0));
    // The second perch recorded a new sample time, and B was sent one awake interval after it.
    EXPECT_NEAR(events[0].dt, kAwake, 1e-9);  // since the fresh anchor, not since read A
}

TEST_F(TrackingTest, AReadingLateForADestroyedTrackerDoesNothing) {
    holdQueryReads();
    perch();
    loop.advance(kAwake);
    ASSERT_TRUE(tracker->isPollInFlight());
    // The permit has to come before the reset. Destroying the tracker waits for the read, and the
    // fixture's destructor, which lifts holds, would not be reached.
    permitQueryRead();
    tracker.reset();  // waits for the read, whose result is posted to a tracker that is gone
    loop.runPending();
    EXPECT_TRUE(events.empty());
}

TEST_F(TrackingTest, PollsReadOnTheQueryThreadsOwnList) {
    perch();
    tick(kAwake);
    tick(kAwake);
    // Reads the counters directly because workerReads() and mainReads() take this same mutex and
    // would deadlock.
    std::lock_guard lock(shared.mutex);
    EXPECT_EQ(shared.factoryCalls, 1);
    EXPECT_NE(shared.factoryThread, std::this_thread::get_id());
    EXPECT_EQ(shared.workerReads, 2);
    EXPECT_EQ(shared.mainReads, 0);
}

// With no geometry the poll timer sends no read, and sampleNow() answers closed or hidden even
// though window 7 is on screen. The stored rectangle must survive that answer.
TEST_F(TrackingTest, WithoutGeometryPollsAreSkipped) {
    space.reset();
    perch();
    loop.advance(kAwake);
    EXPECT_FALSE(tracker->isPollInFlight());
    EXPECT_EQ(workerReads(), 0);
    EXPECT_EQ(tracker->sampleNow(7), PerchWindowSnapshot::closedOrHidden());
    EXPECT_EQ(tracker->lastReportedRect(), kHome);
}

// In active motion no timer runs, so readings come from sampleNow() alone, on the main side; the
// worker count stays at zero.
TEST_F(TrackingTest, SampleNowRecordsOnlyVisibleReadings) {
    tracker->setMode(Mode::activeMotion(7), kHome);
    EXPECT_EQ(loop.pendingTimers(), 0u);  // the world samples itself
    const Rect moved = kHome.offsetBy(12, 3);
    moveWindow(7, moved);
    loop.advance(0.5);
    EXPECT_EQ(tracker->sampleNow(7), PerchWindowSnapshot::visible(moved));
    EXPECT_EQ(tracker->lastReportedRect(), moved);
    EXPECT_DOUBLE_EQ(tracker->lastSampleUptime(), loop.uptimeSeconds());
    setAlpha(7, 0.05);  // too faint to stand on: as good as hidden
    loop.advance(0.5);
    EXPECT_EQ(tracker->sampleNow(7), PerchWindowSnapshot::closedOrHidden());
    EXPECT_EQ(tracker->lastReportedRect(), moved);
    // The faint reading left the sample time at the earlier visible one, half a second back.
    EXPECT_DOUBLE_EQ(tracker->lastSampleUptime(), loop.uptimeSeconds() - 0.5);
    EXPECT_EQ(workerReads(), 0);
}

// If perch() replaced the sample with kHome, the next poll would see a 60 pt jump that had already
// been accounted for.
TEST_F(TrackingTest, PerchedAfterActiveMotionComparesAgainstTheLatestSample) {
    tracker->setMode(Mode::activeMotion(7), kHome);
    const Rect moved = kHome.offsetBy(60, 0);
    moveWindow(7, moved);
    tracker->sampleNow(7);
    perch();  // the anchor rect is older than the sample: the sample is kept
    EXPECT_EQ(tracker->lastReportedRect(), moved);
    tick(kAwake);
    EXPECT_TRUE(events.empty());
}

// Switching to window 8 right after window 7 moved must clear the movement time to 0, or the new
// window would begin at the fast rate.
TEST_F(TrackingTest, AnotherWindowOrInactiveStartsFromTheGivenAnchor) {
    perch();
    tick(kAwake);
    moveWindow(7, kHome.offsetBy(10, 0));
    tick(kAwake);
    ASSERT_GT(tracker->lastMovementDetectedUptime(), 0);
    putWindow(8, {900, 600, 500, 300});
    const Rect anchor8{900, 600, 500, 300};
    tracker->setMode(Mode::perched(8, false), anchor8);
    EXPECT_EQ(tracker->lastReportedRect(), anchor8);
    EXPECT_DOUBLE_EQ(tracker->lastMovementDetectedUptime(), 0);
    EXPECT_DOUBLE_EQ(tracker->lastSampleUptime(), loop.uptimeSeconds());
    EXPECT_EQ(tracker->activePollRate(), Rate::stationaryAwake);  // no boost carried over
    tracker->setMode(Mode::inactive(), std::nullopt);
    EXPECT_FALSE(tracker->lastReportedRect());
    EXPECT_FALSE(tracker->activePollRate());
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

// Back to perched on the same window shortly after a move: still the fast rate.
class RePerchBoostTest : public TrackingTest, public ::testing::WithParamInterface<std::pair<double, Rate>> {};

// Active motion stops the polling but keeps the movement time. Perching again 0.2 s after the move
// is within the 0.45 s boost; 0.5 s is past it.
TEST_P(RePerchBoostTest, RecentMovementKeepsTheBoost) {
    perch();
    tick(kAwake);
    moveWindow(7, kHome.offsetBy(10, 0));
    tick(kAwake);
    tracker->setMode(Mode::activeMotion(7), kHome.offsetBy(10, 0));
    EXPECT_FALSE(tracker->activePollRate());
    loop.advance(GetParam().first);
    perch();
    EXPECT_EQ(tracker->activePollRate(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Delays, RePerchBoostTest,
                         ::testing::Values(std::pair{0.2, Rate::movingBoost60Hz}, std::pair{0.5, Rate::stationaryAwake}));

// The handler calls setMode() from inside the tracker's own report, so the tracker has to look at
// its mode again after the callback before it starts a boost timer.
TEST_F(TrackingTest, TheHandlerMayEndTrackingDuringAReport) {
    tracker->onPerchEvent = [this](const Event& event) {
        events.push_back(event);
        tracker->setMode(Mode::inactive(), std::nullopt);  // the pet fell off
    };
    perch();
    tick(kAwake);
    moveWindow(7, kHome.offsetBy(100, 0));
    tick(kAwake);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(tracker->activePollRate());  // no boost after the handler stopped tracking
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

// Each unequal pair differs in one respect, such as dt, the height, the dozing flag or the window
// id, so leaving any of these out of the comparison fails here.
TEST(PerchEventValues, PayloadsTakePartInEquality) {
    EXPECT_EQ(Event::movedOrResized({1, 2, 3, 4}, {1, 0}, 0.1), Event::movedOrResized({1, 2, 3, 4}, {1, 0}, 0.1));
    EXPECT_NE(Event::movedOrResized({1, 2, 3, 4}, {1, 0}, 0.1), Event::movedOrResized({1, 2, 3, 4}, {1, 0}, 0.2));
    EXPECT_NE(Event::restoredVisible({1, 2, 3, 4}), Event::restoredVisible({1, 2, 3, 5}));
    EXPECT_NE(Event::minimized(), Event::closedOrHidden());
    EXPECT_EQ(Mode::inactive(), Mode::inactive());
    EXPECT_NE(Mode::perched(1, false), Mode::perched(1, true));
    EXPECT_NE(Mode::perched(1, false), Mode::activeMotion(1));
    EXPECT_NE(Mode::activeMotion(1), Mode::activeMotion(2));
}

}  // namespace
}  // namespace nappaw::perchtrack
