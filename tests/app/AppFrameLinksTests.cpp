// The app's motion-clock frames: at most the screens' refresh rate, read from the toolkit's
// screens (offscreen here, one screen).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "app/AppFrameLinks.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw {
namespace {

TEST(AppFrameLinks, TheFastestScreenSetsTheRate) {
    double fastest = 0;
    for (const QScreen* screen : QGuiApplication::screens()) fastest = std::max(fastest, screen->refreshRate());
    ASSERT_GE(fastest, 1) << "the toolkit knows the screen's rate";
    EXPECT_DOUBLE_EQ(fastestScreenRefreshRate(), fastest);
}

TEST(AppFrameLinks, TheFullRateTicksNoFasterThanTheScreen) {
    ManualRunLoop loop;
    int ticks = 0;
    auto link = appMotionFrameLinks(loop)(120, [&](const MotionFrame&) { ++ticks; });
    for (int i = 0; i < 1000; ++i) loop.advance(0.001);
    const double expected = std::min(120.0, fastestScreenRefreshRate());
    EXPECT_NEAR(ticks, expected, 1);
    EXPECT_LT(ticks, 120 - 1) << "the offscreen screen refreshes slower than the full rate";
}

}  // namespace
}  // namespace nappaw
