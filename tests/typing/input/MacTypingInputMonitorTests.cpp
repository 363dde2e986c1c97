// The typing input monitor on a fake keyboard-and-mouse source and a fake pointer, in
// virtual time: one key tick per sample that saw keys, mouse counts only while running,
// idle times from the recorded event times, the pointer read at each sample, and the
// sample timer's rate, tolerance, external driving and stop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/fake/FakeInputActivitySource.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "typing/MacTypingInputMonitor.hpp"

using namespace nappaw;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The manual loop, with every repeating timer asked of it written down: a chain of timers
// sharing wake-ups as one, its lateness as its tolerance (its later links are asked from
// inside the one before).
class RecordingRunLoop final : public RunLoop {
public:
    struct Repeating {
        double intervalSeconds;
        double toleranceSeconds;
    };
    ManualRunLoop inner;
    std::vector<Repeating> repeating;

    void post(std::function<void()> fn) override { inner.post(std::move(fn)); }
    TimerHandle schedule(double delay, std::function<void()> fn, double tolerance) override {
        return inner.schedule(delay, std::move(fn), tolerance);
    }
    TimerHandle scheduleRepeating(double interval, std::function<void()> fn, double tolerance) override {
        repeating.push_back({interval, tolerance});
        return inner.scheduleRepeating(interval, std::move(fn), tolerance);
    }
    TimerHandle scheduleSharingWakeUp(double delay, std::function<void()> fn, double late) override {
        if (linksRunning_ == 0) repeating.push_back({delay, late});
        return inner.scheduleSharingWakeUp(
            delay,
            [this, fn = std::move(fn)] {
                ++linksRunning_;
                fn();
                --linksRunning_;
            },
            late);
    }
    double uptimeSeconds() const override { return inner.uptimeSeconds(); }
    std::int64_t epochMillis() const override { return inner.epochMillis(); }

private:
    int linksRunning_ = 0;
};

class TypingInputMonitor : public ::testing::Test {
protected:
    TypingInputMonitor() {
        pointer.moveTo({40, 50});
        monitor = std::make_unique<MacTypingInputMonitor>(loop, source, pointer);
        monitor->setOnSnapshotUpdated([this](const MacTypingInputSnapshot& s) { delivered.push_back(s); });
    }

    // Starts driven by the caller, so only direct samples happen.
    void startDriven() {
        monitor->start(0.25);
        monitor->setExternallyDriven(true);
    }

    RecordingRunLoop loop;
    FakeInputActivitySource source{loop};
    FakePointerState pointer;
    std::unique_ptr<MacTypingInputMonitor> monitor;
    std::vector<MacTypingInputSnapshot> delivered;
};

TEST_F(TypingInputMonitor, TheKeyTickAdvancesOncePerSampleThatSawKeysHoweverMany) {
    startDriven();
    source.pressKeys(3);
    // The first sample after start only records, whatever came before it.
    EXPECT_EQ(monitor->sample().lastKeyInputTick, 0u);

    struct Case {
        int keys;
        std::uint32_t tickAfter;
    };
    const Case cases[] = {{1, 1}, {0, 1}, {5, 2}, {40, 3}, {0, 3}, {0, 3}, {2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        loop.inner.advance(0.05);
        source.pressKeys(c.keys);
        EXPECT_EQ(monitor->sample().lastKeyInputTick, c.tickAfter);
        EXPECT_EQ(monitor->lastKeyInputTick(), c.tickAfter);
    }
}

TEST_F(TypingInputMonitor, AfterStopASampleOnlyRecordsAndStartKeepsBothCounters) {
    startDriven();
    monitor->sample();
    source.pressKeys();
    source.mouseEvents(4);
    const auto before = monitor->sample();
    ASSERT_EQ(before.lastKeyInputTick, 1u);
    ASSERT_EQ(before.mouseEventCount, 4u);

    monitor->stop();
    EXPECT_EQ(source.listeners(), 0);
    // Nobody listens: nothing is counted, and a sample after stop only records.
    EXPECT_FALSE(source.pressKeys());
    EXPECT_EQ(monitor->sample().lastKeyInputTick, 1u);

    monitor->start(0.25);
    EXPECT_EQ(monitor->lastKeyInputTick(), 1u);
    EXPECT_EQ(monitor->mouseEventCount(), 4u);
    source.pressKeys();
    EXPECT_EQ(monitor->sample().lastKeyInputTick, 1u);  // first sample after start
    source.pressKeys();
    source.mouseEvents(2);
    const auto after = monitor->sample();
    EXPECT_EQ(after.lastKeyInputTick, 2u);
    EXPECT_EQ(after.mouseEventCount, 6u);
}

TEST_F(TypingInputMonitor, MouseEventsCountOnlyWhileRunningAndAcrossTheSourcesWrap) {
    // Another holder keeps the source listening while the monitor is stopped.
    Subscription other = source.listen();
    source.mouseEvents(7);
    startDriven();
    EXPECT_EQ(monitor->sample().mouseEventCount, 0u);
    source.mouseEvents(3);
    EXPECT_EQ(monitor->sample().mouseEventCount, 3u);
    monitor->stop();
    source.mouseEvents(100);
    EXPECT_EQ(monitor->sample().mouseEventCount, 3u);

    // The source's count wraps between two samples: the difference still holds.
    InputActivity nearWrap = source.activity();
    nearWrap.mouseEvents = std::numeric_limits<std::uint64_t>::max() - 1;
    source.preset(nearWrap);
    monitor->start(0.25);
    source.mouseEvents(5);
    EXPECT_EQ(source.activity().mouseEvents, 3u);
    EXPECT_EQ(monitor->sample().mouseEventCount, 8u);
}

TEST_F(TypingInputMonitor, IdleTimesComeFromTheRecordedEventTimes) {
    startDriven();
    auto s = monitor->sample();
    EXPECT_EQ(s.secondsSinceLastKeyDown, kInf);
    EXPECT_EQ(s.secondsSinceLastAnyInput, kInf);

    source.mouseEvents();
    loop.inner.advance(2);
    s = monitor->sample();
    EXPECT_EQ(s.secondsSinceLastKeyDown, kInf);
    EXPECT_DOUBLE_EQ(s.secondsSinceLastAnyInput, 2);

    source.pressKeys();
    loop.inner.advance(0.5);
    s = monitor->sample();
    EXPECT_DOUBLE_EQ(s.secondsSinceLastKeyDown, 0.5);
    EXPECT_DOUBLE_EQ(s.secondsSinceLastAnyInput, 0.5);

    source.mouseEvents();
    loop.inner.advance(0.25);
    s = monitor->sample();
    EXPECT_DOUBLE_EQ(s.secondsSinceLastKeyDown, 0.75);
    EXPECT_DOUBLE_EQ(s.secondsSinceLastAnyInput, 0.25);

    // A time a hair ahead of the loop's clock reads as just now, never negative.
    InputActivity ahead = source.activity();
    ahead.lastKeyPressAt = loop.uptimeSeconds() + 0.001;
    source.preset(ahead);
    EXPECT_EQ(monitor->sample().secondsSinceLastKeyDown, 0);
}

TEST_F(TypingInputMonitor, ThePointerIsReadAtEverySample) {
    EXPECT_EQ(monitor->cursorScreenLocation(), (Point{40, 50}));  // read when made
    startDriven();
    pointer.moveTo({300, 200});
    pointer.press(pointer::kLeftButton | pointer::kRightButton);
    auto s = monitor->sample();
    EXPECT_EQ(s.cursorScreenLocation, (Point{300, 200}));
    EXPECT_TRUE(s.isLeftMouseDown);
    EXPECT_TRUE(s.isRightMouseDown);

    pointer.release(pointer::kLeftButton);
    pointer.press(pointer::kMiddleButton);
    s = monitor->sample();
    EXPECT_FALSE(s.isLeftMouseDown);
    EXPECT_TRUE(s.isRightMouseDown);

    // Unreadable (on another screen): the last place stays, no button is left held.
    pointer.isAvailable = false;
    s = monitor->sample();
    EXPECT_EQ(s.cursorScreenLocation, (Point{300, 200}));
    EXPECT_FALSE(s.isRightMouseDown);

    // Stop lets go of the buttons.
    pointer.isAvailable = true;
    monitor->sample();
    ASSERT_TRUE(monitor->isRightMouseDown());
    monitor->stop();
    EXPECT_FALSE(monitor->isRightMouseDown());
}

// Each sample asks for the pointer where a reading up to a second old will do while no input
// came since: a still pointer costs no question to the X server four times a second.
TEST_F(TypingInputMonitor, ASampleMayTakeAStillPointersLastReading) {
    startDriven();
    const int before = pointer.reusingQueries;
    monitor->sample();
    monitor->sample();
    EXPECT_EQ(pointer.reusingQueries - before, 2);
    EXPECT_EQ(pointer.lastReuseSeconds, MacTypingInputMonitor::kPointerReuseSeconds);
}

TEST_F(TypingInputMonitor, TheOwnTimerSamplesAndHandsEachSnapshotOn) {
    monitor->start(0.25);
    EXPECT_TRUE(monitor->isRunning());
    EXPECT_EQ(source.listeners(), 1);
    loop.inner.advance(0.25);  // first: records only
    source.pressKeys(9);
    loop.inner.advance(0.75);
    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered[0].lastKeyInputTick, 0u);
    EXPECT_EQ(delivered[1].lastKeyInputTick, 1u);
    EXPECT_EQ(delivered[3].lastKeyInputTick, 1u);
    // Direct samples are not handed on.
    monitor->sample();
    EXPECT_EQ(delivered.size(), 4u);
}

TEST_F(TypingInputMonitor, TimerIntervalsAreBoundedAndToleranceFollowsTheirLength) {
    struct Case {
        double asked;
        double interval;
        double tolerance;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.01, 1.0 / 60, 0.002}, {nan, 1.0 / 60, 0.002}, {-1, 1.0 / 60, 0.002},
        {0.025, 0.025, 0.002},   {0.05, 0.05, 0.018},    {0.25, 0.25, 0.09},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        loop.repeating.clear();
        monitor->scheduleSampleTimer(c.asked);
        ASSERT_EQ(loop.repeating.size(), 1u);
        EXPECT_NEAR(loop.repeating[0].intervalSeconds, c.interval, 1e-9);
        EXPECT_DOUBLE_EQ(loop.repeating[0].toleranceSeconds, c.tolerance);
        EXPECT_DOUBLE_EQ(monitor->currentSampleInterval(), c.interval);
    }
}

// Watching at four samples a second keeps that rate, each sample taken in a wake-up of the
// pet's resting clock (on the tenths of a second of uptime, the sixths while it dozes)
// instead of one of its own.
class SlowWatch : public TypingInputMonitor, public ::testing::WithParamInterface<double> {};

TEST_P(SlowWatch, SamplesInTheRestingClocksWakeUps) {
    const double tick = GetParam();
    loop.inner.setSharesWakeUps(true);
    // The clock keeps to its grid of uptime, as the real loop's coarse timers do.
    loop.inner.advance(std::ceil(loop.inner.uptimeSeconds() / tick) * tick - loop.inner.uptimeSeconds());
    const TimerHandle clock = loop.inner.scheduleRepeating(tick, [] {}, tick / 20);
    monitor->start(0.25);
    loop.inner.advance(0.5);
    const std::size_t samples = delivered.size();
    const std::size_t wakeUps = loop.inner.wakeUps();
    loop.inner.advance(2.0);
    EXPECT_NEAR(static_cast<double>(delivered.size() - samples), 8.0, 1.0);
    EXPECT_LE(loop.inner.wakeUps() - wakeUps, std::llround(2.0 / tick) + 1u) << "a sample woke the loop by itself";
}

INSTANTIATE_TEST_SUITE_P(RestingClocks, SlowWatch, ::testing::Values(0.1, 1.0 / 6));

TEST_F(TypingInputMonitor, SetSampleRateRebuildsTheTimerOnlyWhenTheRateReallyChanges) {
    // Not running: only the interval changes.
    monitor->setSampleRate(0.01);
    EXPECT_DOUBLE_EQ(monitor->currentSampleInterval(), 1.0 / 60);
    EXPECT_TRUE(loop.repeating.empty());

    monitor->start(0.25);
    ASSERT_EQ(loop.repeating.size(), 1u);
    monitor->setSampleRate(0.2515);  // within 2 ms: left alone
    monitor->start(0.249);           // running: acts as setSampleRate
    EXPECT_EQ(loop.repeating.size(), 1u);
    EXPECT_DOUBLE_EQ(monitor->currentSampleInterval(), 0.25);
    monitor->setSampleRate(0.05);
    ASSERT_EQ(loop.repeating.size(), 2u);
    EXPECT_NEAR(loop.repeating[1].intervalSeconds, 0.05, 1e-9);
    loop.inner.advance(1);
    EXPECT_EQ(delivered.size(), 20u);  // the old timer is gone
    EXPECT_EQ(loop.inner.pendingTimers(), 1u);
}

TEST_F(TypingInputMonitor, WhileExternallyDrivenThereIsNoTimerAndTheRateIsOnlyRecorded) {
    monitor->start(0.25);
    monitor->setExternallyDriven(true);
    EXPECT_TRUE(monitor->externallyDriven());
    EXPECT_FALSE(monitor->hasSampleTimer());
    monitor->setSampleRate(0.1);
    EXPECT_DOUBLE_EQ(monitor->currentSampleInterval(), 0.1);
    EXPECT_EQ(loop.repeating.size(), 1u);
    loop.inner.advance(2);
    EXPECT_TRUE(delivered.empty());

    // Released: its own timer again, at the recorded interval.
    monitor->setExternallyDriven(false);
    monitor->setExternallyDriven(false);  // unchanged: nothing more
    ASSERT_EQ(loop.repeating.size(), 2u);
    EXPECT_NEAR(loop.repeating[1].intervalSeconds, 0.1, 1e-9);
    loop.inner.advance(0.5);
    EXPECT_EQ(delivered.size(), 5u);

    // Stop ends external driving too.
    monitor->setExternallyDriven(true);
    monitor->stop();
    EXPECT_FALSE(monitor->externallyDriven());
    EXPECT_EQ(loop.inner.pendingTimers(), 0u);
}

TEST_F(TypingInputMonitor, AHandlerMayStopTheMonitorFromItsOwnSample) {
    monitor->setOnSnapshotUpdated([this](const MacTypingInputSnapshot& s) {
        delivered.push_back(s);
        monitor->stop();
    });
    monitor->start(0.1);
    loop.inner.advance(1);
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(source.listeners(), 0);
}

TEST_F(TypingInputMonitor, WithoutADesktopToWatchItNeverStarts) {
    source.isAvailable = false;
    EXPECT_FALSE(monitor->available());
    monitor->start(0.25);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(loop.inner.pendingTimers(), 0u);
    monitor->setExternallyDriven(false);
    loop.inner.advance(5);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(TypingInputMonitor, DroppingTheMonitorEndsItsTimerAndListening) {
    monitor->start(0.25);
    ASSERT_EQ(source.listeners(), 1);
    monitor.reset();
    EXPECT_EQ(source.listeners(), 0);
    EXPECT_EQ(loop.inner.pendingTimers(), 0u);
    loop.inner.advance(1);
    EXPECT_TRUE(delivered.empty());
}

}  // namespace
