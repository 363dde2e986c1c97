#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <string>
#include <thread>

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
