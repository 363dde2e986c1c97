// Idle time and the screen saver from the X screen-saver extension of a private Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>

#include <xcb/screensaver.h>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "linux/X11SystemIdle.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;

TEST(X11SystemIdle, IdleTimeGrowsUntilTheSaverStartsAndInputResetsBoth) {
    std::string why;
    auto desktop = PrivateDesktop::start(PrivateDesktop::Manager::none, &why);
    if (!desktop) GTEST_SKIP() << why;
    xcb_connection_t* c = desktop->connection();
    X11SystemIdle idle(desktop->display());
    ASSERT_TRUE(idle.available());

    // The server's own saver starts after one idle second and says so with an event,
    // so the test waits for that event, not for a clock.
    xcb_screensaver_select_input(c, desktop->root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    xcb_set_screen_saver(c, 1, 0, XCB_BLANKING_NOT_PREFERRED, XCB_EXPOSURES_ALLOWED);
    desktop->movePointer(10, 10);  // input now: idle starts from zero
    const auto fresh = idle.idleSeconds();
    ASSERT_TRUE(fresh);
    EXPECT_LT(*fresh, 1.0);
    EXPECT_FALSE(idle.screenSaverActive());

    ASSERT_TRUE(desktop->waitFor([&] { return idle.screenSaverActive(); }));
    const auto later = idle.idleSeconds();
    ASSERT_TRUE(later);
    EXPECT_GE(*later, 1.0);

    desktop->movePointer(20, 20);
    ASSERT_TRUE(desktop->waitFor([&] { return !idle.screenSaverActive(); }));
    EXPECT_LT(*idle.idleSeconds(), 1.0);

    // Forced on, as "xset s activate" does.
    xcb_set_screen_saver(c, 0, 0, XCB_BLANKING_NOT_PREFERRED, XCB_EXPOSURES_ALLOWED);
    xcb_force_screen_saver(c, XCB_SCREEN_SAVER_ACTIVE);
    ASSERT_TRUE(desktop->waitFor([&] { return idle.screenSaverActive(); }));
}

TEST(X11SystemIdle, OneReadingAnswersTheIdleTimeAndTheSaverState) {
    std::string why;
    auto desktop = PrivateDesktop::start(PrivateDesktop::Manager::none, &why);
    if (!desktop) GTEST_SKIP() << why;
    xcb_connection_t* c = desktop->connection();
    X11SystemIdle idle(desktop->display());
    ASSERT_TRUE(idle.available());
    xcb_set_screen_saver(c, 0, 0, XCB_BLANKING_NOT_PREFERRED, XCB_EXPOSURES_ALLOWED);
    desktop->movePointer(10, 10);
    const auto fresh = idle.read();
    ASSERT_TRUE(fresh.idleSeconds);
    EXPECT_LT(*fresh.idleSeconds, 1.0);
    EXPECT_FALSE(fresh.screenSaverActive);

    xcb_force_screen_saver(c, XCB_SCREEN_SAVER_ACTIVE);
    ASSERT_TRUE(desktop->waitFor([&] { return idle.read().screenSaverActive; }));
    EXPECT_TRUE(idle.read().idleSeconds);
}

TEST(X11SystemIdle, UnavailableWithoutADisplay) {
    X11SystemIdle idle(":98765");
    EXPECT_FALSE(idle.available());
    EXPECT_FALSE(idle.idleSeconds());
    EXPECT_FALSE(idle.screenSaverActive());
    EXPECT_FALSE(idle.read().idleSeconds);
    EXPECT_FALSE(idle.read().screenSaverActive);
}
