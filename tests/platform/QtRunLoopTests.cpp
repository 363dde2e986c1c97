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
