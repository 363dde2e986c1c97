// The desktop's input on a private Xvfb, made with XTest: key presses typed into another
// window are counted without the key being known, and the typing monitor's key tick moves
// once per sample however many came; pointer motion, left and right clicks and wheel steps
// count as mouse events and the buttons read back; nothing is counted while nobody listens;
// a Wayland session or a missing display leaves the source unavailable. Wheel watchers hear
// one notch per vertical wheel step (40 points, up positive), on the main loop, whether or
// not anyone counts; smooth-scroll deltas become notches per declared increment.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "linux/X11InputActivitySource.hpp"
#include "linux/X11PointerState.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "typing/MacTypingInputMonitor.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;

namespace {

// Keysyms of the keys typed.
constexpr std::uint32_t kKeysymA = 0x61;
constexpr std::uint32_t kKeysymZ = 0x7a;
constexpr std::uint32_t kKeysymShiftL = 0xffe1;

class X11InputActivity : public ::testing::Test {
protected:
    // Generous: a sanitizer build under load.
    static constexpr double kWaitSeconds = 20;

    void SetUp() override {
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::none, &why);
        if (!desktop) GTEST_SKIP() << why;
        source = std::make_unique<X11InputActivitySource>(loop, desktop->display(), X11InputActivitySource::Session::x11);
        ASSERT_TRUE(source->available());
        pointer = std::make_unique<X11PointerState>(desktop->display());
        monitor = std::make_unique<MacTypingInputMonitor>(loop, *source, *pointer);
    }

    // The reader thread counts on its own: look until pred holds, waking every few
    // milliseconds, for a bounded time.
    bool waitUntil(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitSeconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop.waitForPost(0.005);
            loop.runPending();
        }
        return true;
    }

    bool waitForKeys(std::uint64_t count) {
        return waitUntil([&] { return source->activity().keyPresses >= count; });
    }
    bool waitForMouse(std::uint64_t count) {
        return waitUntil([&] { return source->activity().mouseEvents >= count; });
    }

    void type(std::uint32_t keysym, int times) {
        const std::uint8_t code = desktop->keycodeFor(keysym);
        ASSERT_NE(code, 0);
        for (int i = 0; i < times; ++i) {
            desktop->key(code, true);
            desktop->key(code, false);
        }
    }

    // A window of another client, holding the keyboard focus.
    void focusAnotherWindow() {
        const xcb_window_t window = desktop->createWindow({});
        ASSERT_NE(window, 0u);
        xcb_set_input_focus(desktop->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        desktop->sync();
    }

    ManualRunLoop loop;
    std::unique_ptr<PrivateDesktop> desktop;
    std::unique_ptr<X11InputActivitySource> source;
    std::unique_ptr<X11PointerState> pointer;
    std::unique_ptr<MacTypingInputMonitor> monitor;
};

TEST_F(X11InputActivity, KeysTypedIntoAnotherWindowMoveTheTickOncePerSample) {
    focusAnotherWindow();
    monitor->start(0.25);
    monitor->setExternallyDriven(true);
    EXPECT_EQ(monitor->sample().lastKeyInputTick, 0u);  // records only

    struct Case {
        int keys;
        std::uint32_t tickAfter;
    };
    const Case cases[] = {{1, 1}, {7, 2}, {0, 2}, {3, 3}};
    std::uint64_t typed = source->activity().keyPresses;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        type(kKeysymA, c.keys);
        typed += static_cast<std::uint64_t>(c.keys);
        ASSERT_TRUE(waitForKeys(typed));
        EXPECT_EQ(source->activity().keyPresses, typed);  // presses only, not releases
        const auto snapshot = monitor->sample();
        EXPECT_EQ(snapshot.lastKeyInputTick, c.tickAfter);
        EXPECT_GE(snapshot.secondsSinceLastKeyDown, 0);
        EXPECT_LT(snapshot.secondsSinceLastKeyDown, kWaitSeconds);
    }
}

TEST_F(X11InputActivity, WhichKeyWentDownIsNeverTold) {
    Subscription listening = source->listen();
    // A letter, another letter and a modifier alone all count alike: one press each, and
    // the record holds nothing but counts and times.
    type(kKeysymA, 1);
    ASSERT_TRUE(waitForKeys(1));
    const InputActivity afterA = source->activity();
    type(kKeysymZ, 1);
    ASSERT_TRUE(waitForKeys(2));
    type(kKeysymShiftL, 1);
    ASSERT_TRUE(waitForKeys(3));
    const InputActivity afterShift = source->activity();
    EXPECT_EQ(afterShift.keyPresses, afterA.keyPresses + 2);
    EXPECT_EQ(afterShift.mouseEvents, afterA.mouseEvents);
    ASSERT_TRUE(afterShift.lastKeyPressAt);
    EXPECT_LE(*afterShift.lastKeyPressAt, loop.uptimeSeconds());
    EXPECT_GT(*afterShift.lastKeyPressAt, loop.uptimeSeconds() - kWaitSeconds);
    EXPECT_FALSE(afterShift.lastMouseEventAt);
}

TEST_F(X11InputActivity, MotionClicksAndWheelCountAsMouseEventsAndButtonsReadBack) {
    monitor->start(0.25);
    monitor->setExternallyDriven(true);
    const std::uint64_t start = monitor->sample().mouseEventCount;

    // A device's motion (XTest): at least one event, wherever it lands.
    desktop->movePointer(321, 123);
    ASSERT_TRUE(waitForMouse(1));
    MacTypingInputSnapshot snapshot;
    EXPECT_TRUE(waitUntil([&] {
        snapshot = monitor->sample();
        return snapshot.cursorScreenLocation == Point{321, 123};
    }));
    EXPECT_GT(snapshot.mouseEventCount, start);
    EXPECT_LT(snapshot.secondsSinceLastAnyInput, kWaitSeconds);

    // Buttons make exact counts: press and release of left and right, one per wheel step
    // (its press), none for the middle button. A step that adds nothing is checked by the
    // exact count of the next one, the last by a final click.
    struct Step {
        const char* what;
        int button;
        bool down;
        std::uint64_t added;
        bool leftHeld;
        bool rightHeld;
    };
    const Step steps[] = {
        {"left down", 1, true, 1, true, false},    {"right down", 3, true, 1, true, true},
        {"middle down", 2, true, 0, true, true},   {"left up", 1, false, 1, false, true},
        {"middle up", 2, false, 0, false, true},   {"right up", 3, false, 1, false, false},
        {"wheel down", 5, true, 1, false, false},  {"wheel down ends", 5, false, 0, false, false},
        {"wheel up", 4, true, 1, false, false},    {"wheel up ends", 4, false, 0, false, false},
        {"final left down", 1, true, 1, true, false}, {"final left up", 1, false, 1, false, false},
    };
    std::uint64_t expected = snapshot.mouseEventCount;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        desktop->button(s.button, s.down);  // returns once the server has taken it
        expected += s.added;
        if (s.added > 0) {
            ASSERT_TRUE(waitUntil([&] { return monitor->sample().mouseEventCount >= expected; }));
        }
        // The server sends the raw event before it updates the button state: read back
        // until the state has caught up.
        EXPECT_TRUE(waitUntil([&] {
            snapshot = monitor->sample();
            return snapshot.isLeftMouseDown == s.leftHeld && snapshot.isRightMouseDown == s.rightHeld;
        }));
        if (s.added > 0) {
            EXPECT_EQ(snapshot.mouseEventCount, expected);
        }
    }
}

TEST_F(X11InputActivity, NothingIsCountedWhileNobodyListens) {
    type(kKeysymA, 2);
    desktop->movePointer(10, 10);
    desktop->button(1, true);
    desktop->button(1, false);
    {
        Subscription first = source->listen();
        ASSERT_TRUE(first);
        // Counting has begun when listen returns: this press is the first one counted.
        type(kKeysymA, 1);
        ASSERT_TRUE(waitForKeys(1));
        Subscription second = source->listen();
        first.reset();
        type(kKeysymA, 1);
        ASSERT_TRUE(waitForKeys(2));
    }
    EXPECT_EQ(source->activity().keyPresses, 2u);
    EXPECT_EQ(source->activity().mouseEvents, 0u);

    // Not listening again: a key typed now is never counted, the next listened one is.
    type(kKeysymA, 4);
    Subscription again = source->listen();
    type(kKeysymA, 1);
    ASSERT_TRUE(waitForKeys(3));
    EXPECT_EQ(source->activity().keyPresses, 3u);
}

TEST_F(X11InputActivity, WheelWatchersHearOneNotchPerVerticalStepWithoutCounting) {
    std::vector<WheelNotch> heard;
    std::vector<WheelNotch> other;
    Subscription watching = source->watchWheel([&](const WheelNotch& n) { heard.push_back(n); });
    ASSERT_TRUE(watching);
    Subscription second = source->watchWheel([&](const WheelNotch& n) { other.push_back(n); });

    // Up, down, then horizontal steps and a left click that are no notches: the final up
    // step shows by its exact place that none of them was heard.
    struct Step {
        int button;
        std::optional<double> deltaY;
    };
    const Step steps[] = {{4, 40.0}, {5, -40.0}, {5, -40.0}, {6, std::nullopt}, {7, std::nullopt},
                          {1, std::nullopt}, {4, 40.0}};
    std::vector<double> expected;
    for (const Step& step : steps) {
        desktop->button(step.button, true);
        desktop->button(step.button, false);
        if (step.deltaY) expected.push_back(*step.deltaY);
    }
    ASSERT_TRUE(waitUntil([&] { return heard.size() >= expected.size(); }));
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(heard[i].deltaY, expected[i]);
        EXPECT_LE(heard[i].at, loop.uptimeSeconds());
        EXPECT_GT(heard[i].at, loop.uptimeSeconds() - kWaitSeconds);
    }
    EXPECT_EQ(other.size(), expected.size());
    // Watching the wheel is not listening: nothing was counted.
    EXPECT_EQ(source->activity(), InputActivity{});

    // A watcher that stopped hears nothing more; the one left still does.
    second.reset();
    desktop->button(5, true);
    desktop->button(5, false);
    ASSERT_TRUE(waitUntil([&] { return heard.size() == expected.size() + 1; }));
    EXPECT_EQ(heard.back().deltaY, -40.0);
    EXPECT_EQ(other.size(), expected.size());

    // With nobody watching, steps reach no one (and nothing is queued for later).
    watching.reset();
    desktop->button(4, true);
    desktop->button(4, false);
    Subscription later = source->watchWheel([&](const WheelNotch& n) { heard.push_back(n); });
    desktop->button(5, true);
    desktop->button(5, false);
    ASSERT_TRUE(waitUntil([&] { return heard.size() == expected.size() + 2; }));
    EXPECT_EQ(heard.back().deltaY, -40.0);
}

TEST_F(X11InputActivity, CountingAndWheelWatchingStartAndStopApart) {
    std::vector<WheelNotch> heard;
    Subscription listening = source->listen();
    Subscription watching = source->watchWheel([&](const WheelNotch& n) { heard.push_back(n); });
    desktop->button(4, true);
    desktop->button(4, false);
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 1; }));
    ASSERT_TRUE(waitForMouse(1));
    // The wheel watch ending leaves counting on (motion and keys still come).
    watching.reset();
    type(kKeysymA, 1);
    ASSERT_TRUE(waitForKeys(1));
    desktop->button(1, true);
    desktop->button(1, false);
    ASSERT_TRUE(waitForMouse(3));
    // Counting ending leaves the wheel watch on.
    watching = source->watchWheel([&](const WheelNotch& n) { heard.push_back(n); });
    listening.reset();
    const std::uint64_t counted = source->activity().mouseEvents;
    desktop->button(5, true);
    desktop->button(5, false);
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(source->activity().mouseEvents, counted);
}

TEST(X11InputActivitySource, SmoothScrollDeltasBecomeNotchesPerIncrement) {
    using Accumulator = X11InputActivitySource::ScrollAccumulator;
    struct Case {
        const char* what;
        double increment;
        std::vector<double> deltas;
        std::vector<int> notches;  // after each delta: positive down, negative up
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"a wheel detent at a time", 15, {15, 15, -15}, {1, 1, -1}},
        {"halves add up", 15, {7.5, 7.5, 7.5, 7.5}, {0, 1, 0, 1}},
        {"a fast flick", 120, {360, -250}, {3, -2}},
        {"direction change keeps the rest", 10, {6, -12, -4}, {0, 0, -1}},
        {"an inverted axis", -120, {120, -240}, {-1, 2}},
        {"no increment", 0, {50}, {0}},
        {"bad deltas are dropped", 10, {nan, inf, 10}, {0, 0, 1}},
        {"a flood is capped", 1, {1e9, -1e9}, {32, -32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Accumulator accumulator(c.increment);
        ASSERT_EQ(c.deltas.size(), c.notches.size());
        for (std::size_t i = 0; i < c.deltas.size(); ++i) EXPECT_EQ(accumulator.add(c.deltas[i]), c.notches[i]) << i;
    }
}

TEST(X11InputActivitySource, UnavailableInAWaylandSessionOrWithoutADisplay) {
    ManualRunLoop loop;
    std::string why;
    auto desktop = PrivateDesktop::start(PrivateDesktop::Manager::none, &why);
    if (desktop) {
        X11InputActivitySource wayland(loop, desktop->display(), X11InputActivitySource::Session::wayland);
        EXPECT_FALSE(wayland.available());
        EXPECT_FALSE(wayland.listen());
    }
    X11InputActivitySource none(loop, ":98765", X11InputActivitySource::Session::x11);
    EXPECT_FALSE(none.available());
    EXPECT_FALSE(none.listen());
    EXPECT_FALSE(none.watchWheel([](const WheelNotch&) {}));
    EXPECT_EQ(none.activity(), InputActivity{});

    X11PointerState pointer(":98765");
    MacTypingInputMonitor monitor(loop, none, pointer);
    monitor.start(0.25);
    EXPECT_FALSE(monitor.isRunning());
}

TEST(X11InputActivitySource, AWaylandSessionIsToldByItsEnvironment) {
    struct Case {
        const char* sessionType;  // nullptr: unset
        const char* waylandDisplay;
        X11InputActivitySource::Session expected;
    };
    using Session = X11InputActivitySource::Session;
    const Case cases[] = {
        {nullptr, nullptr, Session::x11},         {"x11", nullptr, Session::x11},
        {"x11", "", Session::x11},                {"wayland", nullptr, Session::wayland},
        {nullptr, "wayland-0", Session::wayland}, {"tty", "wayland-1", Session::wayland},
    };
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    };
    const auto savedType = saved("XDG_SESSION_TYPE");
    const auto savedWayland = saved("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sessionType ? c.sessionType : "-") + "/" + (c.waylandDisplay ? c.waylandDisplay : "-"));
        restore("XDG_SESSION_TYPE", c.sessionType ? std::optional<std::string>(c.sessionType) : std::nullopt);
        restore("WAYLAND_DISPLAY", c.waylandDisplay ? std::optional<std::string>(c.waylandDisplay) : std::nullopt);
        EXPECT_EQ(X11InputActivitySource::sessionFromEnvironment(), c.expected);
    }
    restore("XDG_SESSION_TYPE", savedType);
    restore("WAYLAND_DISPLAY", savedWayland);
}

}  // namespace
