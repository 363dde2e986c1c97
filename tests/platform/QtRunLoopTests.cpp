#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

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
