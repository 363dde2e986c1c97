#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "linux/QtRunLoop.hpp"

using namespace nappaw;

namespace {
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}
}  // namespace

TEST(QtRunLoop, PostFromAnotherThreadRunsOnTheMainThread) {
    app();
    QtRunLoop loop;
    std::thread::id ranOn;
    bool ran = false;
    std::thread worker([&] { loop.post([&] { ranOn = std::this_thread::get_id(); ran = true; }); });
    worker.join();
    for (int i = 0; i < 100 && !ran; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(QtRunLoop, ZeroDelayTimerFiresOnceAndCancelledTimerNever) {
    app();
    QtRunLoop loop;
    int fired = 0, cancelled = 0;
    auto keep = loop.schedule(0, [&] { ++fired; });
    {
        auto dropped = loop.schedule(0, [&] { ++cancelled; });
    }
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(keep.active());
    EXPECT_GT(loop.uptimeSeconds(), 0);
    EXPECT_GT(loop.epochMillis(), 1'600'000'000'000);
}

// Timers come and go by the hundred a second (the movie player's frame boundaries, the
// view's frame tick): starting, firing and cancelling one posts nothing to the loop, so
// each costs the thread no extra wake-up, and none is left running afterwards.
TEST(QtRunLoop, TimersFiringAndCancelledPostNothingToTheLoop) {
    app();
    struct Counter : QObject {
        int posted = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::Timer) ++posted;
            return false;
        }
    } counter;
    QtRunLoop loop;
    QCoreApplication::processEvents();
    app().installEventFilter(&counter);
    int fired = 0, repeats = 0;
    std::vector<TimerHandle> cancelled;
    std::vector<TimerHandle> kept;
    for (int i = 0; i < 50; ++i) {
        kept.push_back(loop.schedule(0.001 * (i % 5), [&] { ++fired; }));
        cancelled.push_back(loop.schedule(0.002, [&] { ++fired; }));
        cancelled.push_back(loop.schedule(1.0, [&] { ++fired; }, 0.1));
    }
    auto repeating = loop.scheduleRepeating(0.002, [&] { ++repeats; });
    auto grid = loop.scheduleRepeating(0.1, [&] { ++repeats; }, 0.01);
    cancelled.clear();
    while (fired < 50 || repeats < 12) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    repeating.cancel();
    grid.cancel();
    QCoreApplication::processEvents();
    app().removeEventFilter(&counter);
    EXPECT_EQ(fired, 50) << "the cancelled ones never fired";
    EXPECT_EQ(counter.posted, 0);
    EXPECT_EQ(loop.runningTimers(), 0u);
}

// A delay that is not a whole number of milliseconds (a frame boundary of a 60 Hz movie is
// 16.7 ms away) fires once, and not before its time: a clock that asks again for what is
// left would otherwise ask for 0 ms timers until the boundary passed.
TEST(QtRunLoop, ATimerNeverFiresBeforeItsDelay) {
    app();
    QtRunLoop loop;
    for (const double delay : {0.0004, 0.0105, 1.0 / 60, 1.0 / 30}) {
        const double start = loop.uptimeSeconds();
        double firedAt = -1;
        int fired = 0;
        auto timer = loop.schedule(delay, [&] {
            firedAt = loop.uptimeSeconds();
            ++fired;
        });
        while (fired == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_GE(firedAt - start, delay - 1e-4) << delay;
        EXPECT_EQ(fired, 1) << delay;
    }
}

// A repeating timer whose period is no whole number of milliseconds (the motion clock at
// 60 Hz) keeps its rate: it neither runs ahead (16 ms a firing) nor falls behind (17 ms).
// Six periods at a time (100 ms, against 96 or 102), their median over the run: a firing
// late on a busy machine disturbs a few of them only.
TEST(QtRunLoop, ARepeatingTimerBetweenTwoMillisecondsKeepsItsRate) {
    app();
    QtRunLoop loop;
    const double period = 1.0 / 60;
    constexpr std::size_t kFirings = 61;
    constexpr std::size_t kSpan = 6;
    std::vector<double> times;
    const double start = loop.uptimeSeconds();
    auto timer = loop.scheduleRepeating(period, [&] { times.push_back(loop.uptimeSeconds()); });
    while (times.size() < kFirings) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer.cancel();
    for (std::size_t k = 0; k < times.size(); ++k)
        ASSERT_GE(times[k] - start, static_cast<double>(k + 1) * period - 1e-4) << "firing " << k << " came early";
    std::vector<double> spans;
    for (std::size_t k = 0; k + kSpan < kFirings; ++k) spans.push_back(times[k + kSpan] - times[k]);
    std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
    EXPECT_NEAR(spans[spans.size() / 2], kSpan * period, 0.001);
}

// Uptime goes on while the machine sleeps: read in a time namespace whose boot clock runs an
// hour ahead of its monotonic clock (as after an hour's suspend), it follows the boot clock.
TEST(QtRunLoop, UptimeCountsTheTimeTheMachineSlept) {
    app();
    const QtRunLoop loop;
    if (::unshare(CLONE_NEWTIME) != 0) GTEST_SKIP() << "no time namespace here (needs CAP_SYS_ADMIN)";
    {
        const int offsets = ::open("/proc/self/timens_offsets", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(offsets, 0);
        const char line[] = "boottime 3600 0";
        ASSERT_EQ(::write(offsets, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
        ::close(offsets);
    }
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    // Only the children enter the namespace; the child does nothing but read clocks.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        timespec monotonic{};
        ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
        const double ahead = loop.uptimeSeconds() - (static_cast<double>(monotonic.tv_sec) + monotonic.tv_nsec / 1e9);
        (void)::write(answer[1], &ahead, sizeof ahead);
        ::_exit(0);
    }
    ::close(answer[1]);
    double ahead = 0;
    const ssize_t got = ::read(answer[0], &ahead, sizeof ahead);
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof ahead));
    EXPECT_NEAR(ahead, 3600.0, 1.0);
}

struct CoalescingCase {
    const char* name;
    double seconds;
    double tolerance;
    bool coarse;
};

class QtRunLoopCoalescing : public ::testing::TestWithParam<CoalescingCase> {};

// A twentieth of the period lets a timer share the grid of the others, whichever way its
// caller worked the twentieth out; anything tighter stays precise.
TEST_P(QtRunLoopCoalescing, CoarseOnlyFromATwentiethOfThePeriod) {
    const CoalescingCase& c = GetParam();
    EXPECT_EQ(QtRunLoop::coalesces(c.seconds, c.tolerance), c.coarse);
}

INSTANTIATE_TEST_SUITE_P(
    Periods, QtRunLoopCoalescing,
    ::testing::Values(CoalescingCase{"twentiethByDivision", 0.05, 0.05 / 20, true},
                      CoalescingCase{"twentiethByProduct", 0.05, 0.05 * 0.05, true},
                      CoalescingCase{"tenHertzTwentieth", 0.1, 0.1 * 0.05, true},
                      CoalescingCase{"wideTolerance", 0.5, 0.1, true},
                      CoalescingCase{"justUnderATwentieth", 0.05, 0.0024, false},
                      CoalescingCase{"noTolerance", 0.05, 0, false},
                      CoalescingCase{"frameTimer", 1.0 / 60, 0.0001, false},
                      CoalescingCase{"zeroDelayWithTolerance", 0, 0.01, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct GridCase {
    const char* name;
    double ideal;
    double tolerance;
    double due;
};

class QtRunLoopGrid : public ::testing::TestWithParam<GridCase> {};

// A slow coarse timer snaps to the whole second within its tolerance, else moves toward it
// by no more than the tolerance, so two slow timers meet on the same second after a few
// firings and each firing stays within its tolerance.
TEST_P(QtRunLoopGrid, MovesTowardTheWholeSecondByItsToleranceAtMost) {
    const GridCase& c = GetParam();
    EXPECT_NEAR(QtRunLoop::gridDue(c.ideal, c.tolerance), c.due, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Ideals, QtRunLoopGrid,
    ::testing::Values(GridCase{"snapsBackWithinTolerance", 101.08, 0.1, 101.0},
                      GridCase{"snapsForwardWithinTolerance", 100.9, 0.15, 101.0},
                      GridCase{"movesLaterByTheTolerance", 100.7, 0.15, 100.85},
                      GridCase{"movesEarlierByTheTolerance", 100.3, 0.1, 100.2},
                      GridCase{"alreadyOnTheGrid", 42.0, 0.1, 42.0},
                      GridCase{"noTolerance", 100.3, 0, 100.3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QtRunLoopGrid, OnlySlowCoarseRepeatingTimersKeepTheGrid) {
    EXPECT_TRUE(QtRunLoop::keepsGrid(1.0, 0.15));  // the world's ambient second
    EXPECT_TRUE(QtRunLoop::keepsGrid(2.0, 0.1));   // the idle monitor's tick
    EXPECT_FALSE(QtRunLoop::keepsGrid(2.0, 0));    // precise
    EXPECT_FALSE(QtRunLoop::keepsGrid(0.05, 0.0025));  // fast coarse timers keep Qt's own rounding
    // Below a second, the periods that divide a second keep the grid of their period.
    EXPECT_TRUE(QtRunLoop::keepsGrid(0.25, 0.0125));      // the quarter-second checks
    EXPECT_TRUE(QtRunLoop::keepsGrid(0.1, 0.005));        // the resting motion clock
    EXPECT_TRUE(QtRunLoop::keepsGrid(1.0 / 6, 1.0 / 120)); // the dozing one
    EXPECT_FALSE(QtRunLoop::keepsGrid(0.3, 0.015));       // goes into a second no whole number of times
    EXPECT_FALSE(QtRunLoop::keepsGrid(0.25, 0));          // precise
    EXPECT_DOUBLE_EQ(QtRunLoop::gridFor(0.25), 0.25);
    EXPECT_DOUBLE_EQ(QtRunLoop::gridFor(2.0), 1.0);
    EXPECT_NEAR(QtRunLoop::gridDue(10.26, 0.0125, 0.25), 10.25, 1e-9);
    EXPECT_NEAR(QtRunLoop::gridDue(10.30, 0.0125, 0.25), 10.2875, 1e-9);
}

// Two quarter-second timers started at different phases come to fire on the same quarter
// seconds of uptime, and so in one wake-up.
TEST(QtRunLoopGrid, TwoQuarterSecondTimersFireOnTheSameQuarterSeconds) {
    app();
    QtRunLoop loop;
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    auto first = loop.scheduleRepeating(0.25, [&] { firstTimes.push_back(loop.uptimeSeconds()); }, 0.1);
    // The second starts a tenth of a second later.
    const double later = loop.uptimeSeconds() + 0.1;
    while (loop.uptimeSeconds() < later) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    auto second = loop.scheduleRepeating(0.25, [&] { secondTimes.push_back(loop.uptimeSeconds()); }, 0.1);
    // A tolerance of a tenth reaches the grid within two firings; wait for four each.
    while (firstTimes.size() < 5 || secondTimes.size() < 4)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const auto quarterOffset = [](double t) { return t - std::round(t * 4) / 4; };
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_GE(quarterOffset(secondTimes[i]), -0.001) << "fired before its quarter second";
        EXPECT_LT(quarterOffset(secondTimes[i]), 0.03) << "fired long after its quarter second";
        // The first timer's firing on the same quarter second.
        const auto same = std::ranges::find_if(firstTimes, [&](double t) { return std::abs(t - secondTimes[i]) < 0.1; });
        ASSERT_NE(same, firstTimes.end()) << i;
        EXPECT_NEAR(*same, secondTimes[i], 0.005) << i;
    }
}

// The ambient second (started mid-second) and the idle tick (started at another phase) come
// to fire in one wake-up: both land on whole seconds of uptime after a few periods.
TEST(QtRunLoopGrid, TwoSlowTimersFireOnTheSameWholeSecond) {
    app();
    QtRunLoop loop;
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    auto first = loop.scheduleRepeating(1.0, [&] { firstTimes.push_back(loop.uptimeSeconds()); }, 0.5);
    auto second = loop.scheduleRepeating(1.0, [&] { secondTimes.push_back(loop.uptimeSeconds()); }, 0.5);
    // A half-second tolerance reaches the grid at the first firing; wait for two each.
    while (firstTimes.size() < 2 || secondTimes.size() < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    for (const auto& times : {firstTimes, secondTimes}) {
        for (const double t : times) {
            const double offset = t - std::round(t);
            EXPECT_GE(offset, -0.001) << "fired before its whole second";
            EXPECT_LT(offset, 0.2) << "fired long after its whole second";
        }
        EXPECT_NEAR(times[1] - times[0], 1.0, 0.2);
    }
    EXPECT_NEAR(firstTimes[0], secondTimes[0], 0.2);
}

namespace {
struct SharedFrames {
    double framesPerSecond;
    const char* name;
};

class QtRunLoopSharing : public ::testing::TestWithParam<SharedFrames> {};
}  // namespace

// A movie's frame boundaries, half a screen frame off a 60 Hz frame clock, wait for the
// clock's wake-ups instead of waking the thread themselves: each boundary is met at or after
// its time and within a screen frame, and the loop wakes about once a clock frame, not twice.
TEST_P(QtRunLoopSharing, FrameBoundariesRunInTheWakeUpsOfTheFrameClock) {
    app();
    QtRunLoop loop;
    const double screenFrame = 1.0 / 60;
    const double movieFrame = 1.0 / GetParam().framesPerSecond;
    int clockFirings = 0;
    auto clock = loop.scheduleRepeating(screenFrame, [&] { ++clockFirings; });
    const double firstBoundary = loop.uptimeSeconds() + screenFrame / 2;
    struct Run {
        double due;
        double ranAt;
    };
    std::vector<Run> runs;
    TimerHandle boundary;
    std::function<void(double)> meet = [&](double due) {
        const double delay = std::max(0.0, due - loop.uptimeSeconds());
        boundary = loop.scheduleSharingWakeUp(
            delay,
            [&, due] {
                runs.push_back({due, loop.uptimeSeconds()});
                // The next boundary after now, as the movie player finds it.
                double next = due + movieFrame;
                while (next <= loop.uptimeSeconds()) next += movieFrame;
                meet(next);
            },
            screenFrame);
    };
    meet(firstBoundary);
    // Settle for a few frames, then count.
    while (clockFirings < 5) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const std::size_t runsBefore = runs.size();
    const std::size_t wakeUpsBefore = loop.timerWakeUps();
    const int clockBefore = clockFirings;
    while (clockFirings < clockBefore + 60) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const std::size_t wakeUps = loop.timerWakeUps() - wakeUpsBefore;
    const std::size_t met = runs.size() - runsBefore;
    boundary.cancel();
    clock.cancel();

    // Boundaries closer than a screen frame are met once a frame, as a screen shows them.
    const double expected = std::min(60.0, 60 * screenFrame / movieFrame);
    EXPECT_GE(static_cast<double>(met), expected * 0.9) << "boundaries met while the clock fired 60 times";
    EXPECT_LE(wakeUps, 60u + 6u) << "the boundaries woke the loop by themselves (" << met << " met)";
    for (const Run& run : runs) {
        ASSERT_GE(run.ranAt, run.due - 1e-4) << "a boundary was met before its time";
        EXPECT_LT(run.ranAt - run.due, screenFrame + 0.05) << "a boundary waited past its lateness";
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, QtRunLoopSharing,
                         ::testing::Values(SharedFrames{60, "sixty"}, SharedFrames{30, "thirty"},
                                           SharedFrames{100, "aHundred"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no other timer in reach a sharing timer keeps its own time; cancelled, it never runs.
TEST(QtRunLoopSharingAlone, RunsOnTimeWithNoOtherTimerInReachAndNeverOnceCancelled) {
    app();
    QtRunLoop loop;
    const double start = loop.uptimeSeconds();
    double ranAt = -1;
    bool cancelledRan = false;
    auto alone = loop.scheduleSharingWakeUp(0.01, [&] { ranAt = loop.uptimeSeconds(); }, 0.2);
    auto cancelled = loop.scheduleSharingWakeUp(0.005, [&] { cancelledRan = true; }, 0.2);
    cancelled.cancel();
    while (ranAt < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_GE(ranAt - start, 0.01 - 1e-4);
    EXPECT_LT(ranAt - start, 0.01 + 0.1) << "it waited for a wake-up nothing else would bring";
    EXPECT_FALSE(cancelledRan);
    EXPECT_FALSE(alone.active());
    EXPECT_EQ(loop.runningTimers(), 0u);
}

// Two chains of frames, each set after the other's last firing: the one set first, due
// first, follows the other's firing when that is in its reach, and the two wake the loop once.
TEST(QtRunLoopSharingAlone, OneSetEarlierFollowsALaterOneInItsReach) {
    app();
    QtRunLoop loop;
    const double start = loop.uptimeSeconds();
    double earlyRan = -1;
    double lateRan = -1;
    const std::size_t before = loop.timerWakeUps();
    auto early = loop.scheduleSharingWakeUp(0.010, [&] { earlyRan = loop.uptimeSeconds(); }, 0.020);
    auto late = loop.scheduleSharingWakeUp(0.020, [&] { lateRan = loop.uptimeSeconds(); }, 0.005);
    while (earlyRan < 0 || lateRan < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(loop.timerWakeUps() - before, 1u) << "each woke the loop by itself";
    EXPECT_GE(earlyRan - start, 0.010 - 1e-4);
    EXPECT_GE(lateRan - start, 0.020 - 1e-4);
    EXPECT_LT(earlyRan - start, 0.030 + 0.05) << "it waited past its lateness";
    EXPECT_EQ(loop.runningTimers(), 0u);
}

// Work that waits in a loop of its own (a modal dialog) still sees the sharing timers it
// starts run: they are set when started, not only once the work returns.
TEST(QtRunLoopSharingAlone, OneStartedByATimersWorkRunsWhileThatWorkWaits) {
    app();
    QtRunLoop loop;
    bool ran = false;
    bool waited = false;
    TimerHandle inner;
    auto outer = loop.schedule(0, [&] {
        inner = loop.scheduleSharingWakeUp(0.005, [&] { ran = true; }, 0.05);
        const double giveUp = loop.uptimeSeconds() + 2;
        while (!ran && loop.uptimeSeconds() < giveUp) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        waited = true;
    });
    while (!waited) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(ran) << "the timer waited for the work that started it to return";
}
