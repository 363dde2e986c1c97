// The X11 probes and the idle monitor over them on a private Xvfb with openbox: another
// application's window going full screen, the screen saver forced on, RandR's output
// rectangle and the window list's order.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <xcb/randr.h>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "linux/X11ScreenProbes.hpp"
#include "linux/X11SystemIdle.hpp"
#include "linux/X11WindowList.hpp"
#include "platform/fake/FakeScreenList.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/MacIdleMonitor.hpp"

namespace nappaw {
namespace {

using testing::PrivateDesktop;

constexpr std::uint32_t kPlayerPID = 4242;  // the other application's process, as its windows say

PrivateDesktop::WindowPlan plan(Rect frame, std::optional<std::uint32_t> pid) {
    PrivateDesktop::WindowPlan out;
    out.frame = frame;
    out.pid = pid;
    return out;
}

class X11Probes : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
        if (!desktop) GTEST_SKIP() << why;
        output = firstOutput();
        ASSERT_NE(output, 0u) << "Xvfb names its output through RandR";
        screen = DesktopScreen{.displayID = output, .name = "screen", .frame = {0, 0, 1280, 800},
                               .visibleFrame = {0, 0, 1280, 800}, .isPrimary = true};
        screens.set({*screen});
        windows = std::make_unique<X11WindowList>(desktop->display());
        idle = std::make_unique<X11SystemIdle>(desktop->display());
        probes = std::make_unique<X11ScreenProbes>(loop, screens, *windows, nullptr, desktop->display());
        monitor = std::make_unique<MacIdleMonitor>(MacIdleMonitor::Services{loop, *idle, probes.get()});
        monitor->targetScreenProvider = [this] { return screen; };
    }

    std::uint32_t firstOutput() {
        xcb_connection_t* c = desktop->connection();
        auto* resources = xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, desktop->root()), nullptr);
        std::uint32_t id = 0;
        if (resources && xcb_randr_get_screen_resources_current_outputs_length(resources) > 0)
            id = xcb_randr_get_screen_resources_current_outputs(resources)[0];
        std::free(resources);
        return id;
    }

    // The name of the output firstOutput() found.
    std::string outputName() {
        xcb_connection_t* c = desktop->connection();
        auto* info = xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr);
        std::string name;
        if (info) {
            const auto* bytes = xcb_randr_get_output_info_name(info);
            name.assign(reinterpret_cast<const char*>(bytes),
                        static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info)));
        }
        std::free(info);
        return name;
    }

    // EWMH: ask the window manager to add a state to a window.
    void addState(xcb_window_t window, const char* state) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = desktop->atom("_NET_WM_STATE");
        message.data.data32[0] = 1;  // _NET_WM_STATE_ADD
        message.data.data32[1] = desktop->atom(state);
        message.data.data32[3] = 1;  // from an application
        xcb_send_event(desktop->connection(), 0, desktop->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        desktop->sync();
    }

    // Ticks the monitor until pred holds or about ten seconds pass, handling the desktop's
    // events in between (some changes, like the screen saver's, send this client none).
    bool tickUntil(const std::function<bool()>& pred) {
        for (int i = 0; i < 100; ++i) {
            monitor->tick();
            if (pred()) return true;
            desktop->waitFor([] { return false; }, 0.1);
        }
        return false;
    }

    std::unique_ptr<PrivateDesktop> desktop;
    std::uint32_t output = 0;
    std::optional<DesktopScreen> screen;
    ManualRunLoop loop;
    FakeScreenList screens;
    std::unique_ptr<X11WindowList> windows;
    std::unique_ptr<X11SystemIdle> idle;
    std::unique_ptr<X11ScreenProbes> probes;
    std::unique_ptr<MacIdleMonitor> monitor;
};

TEST_F(X11Probes, AnotherApplicationsWindowGoingFullScreenIsSeen) {
    const xcb_window_t player = desktop->createWindow(plan({200, 150, 400, 300}, kPlayerPID));
    ASSERT_NE(player, 0u);
    ASSERT_TRUE(desktop->waitFor([&] { return probes->frontmostPID() == static_cast<std::int32_t>(kPlayerPID); }));
    monitor->tick();
    EXPECT_FALSE(monitor->isFullscreenOrSharing().value());

    addState(player, "_NET_WM_STATE_FULLSCREEN");
    ASSERT_TRUE(tickUntil([&] { return monitor->isFullscreenOrSharing().value(); }));
    const auto front = probes->windowsFrontToBack();
    ASSERT_TRUE(front && !front->empty());
    EXPECT_EQ(front->front().ownerPID, static_cast<std::int32_t>(kPlayerPID));
    EXPECT_EQ(front->front().bounds, (Rect{0, 0, 1280, 800}));

    // Gone from the screen: the reading clears.
    xcb_destroy_window(desktop->connection(), player);
    EXPECT_TRUE(tickUntil([&] { return !monitor->isFullscreenOrSharing().value(); }));
}

TEST_F(X11Probes, OwnFullScreenWindowsDoNotCount) {
    const xcb_window_t own =
        desktop->createWindow(plan({200, 150, 400, 300}, static_cast<std::uint32_t>(probes->ownPID())));
    ASSERT_NE(own, 0u);
    addState(own, "_NET_WM_STATE_FULLSCREEN");
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto front = probes->windowsFrontToBack();
        return front && !front->empty() && front->front().bounds == Rect{0, 0, 1280, 800};
    }));
    monitor->tick();
    EXPECT_FALSE(monitor->isFullscreenOrSharing().value());
}

TEST_F(X11Probes, TheScreenSaverForcedOnMeansAsleep) {
    monitor->tick();
    ASSERT_FALSE(monitor->isScreenAsleep().value());
    const pid_t xset = desktop->spawn({"xset", "s", "activate"});
    ASSERT_GT(xset, 0);
    ASSERT_TRUE(tickUntil([&] { return monitor->isScreenAsleep().value(); }));
    EXPECT_FALSE(monitor->isScreenAvailable());
    // Input ends the saver, and the screen is awake again.
    desktop->movePointer(30, 30);
    EXPECT_TRUE(tickUntil([&] { return !monitor->isScreenAsleep().value(); }));
}

TEST_F(X11Probes, TheOutputRectangleComesFromRandRAndOneOutputIsNoMirror) {
    EXPECT_EQ(probes->displayBounds(output), (Rect{0, 0, 1280, 800}));
    EXPECT_FALSE(probes->isDisplayMirrored(output));
    EXPECT_EQ(probes->displayBounds(output + 1000), std::nullopt);
    EXPECT_FALSE(probes->isDisplayMirrored(output + 1000));
    EXPECT_EQ(probes->screens(), std::vector<DesktopScreen>{*screen});
    EXPECT_EQ(probes->topInset(*screen), 0.0);
}

// The output's rectangle is read in root pixels and told in the screens' points, like the
// windows a full-screen check compares it with.
TEST_F(X11Probes, TheOutputRectangleIsToldInPointsOfTheScreensRatio) {
    for (const double ratio : {1.25, 2.0}) {
        SCOPED_TRACE(ratio);
        auto space = std::make_shared<SharedDesktopPixelSpace>();
        space->set(DesktopPixelSpace({PixelScreen{Rect(0, 0, 1280, 800), ratio}}));
        probes->setPixelSpace(space);
        EXPECT_EQ(probes->displayBounds(output), (Rect{0, 0, 1280 / ratio, 800 / ratio}));
    }
}

// The idle monitor asks for the outputs on every tick; they are read once and again only
// when RandR tells of a change.
TEST_F(X11Probes, ARandRReadingIsKeptUntilRandRTellsOfAChange) {
    ASSERT_TRUE(probes->watchesChanges());
    const auto before = probes->outputReads();
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_EQ(probes->displayBounds(output), (Rect{0, 0, 1280, 800}));
        EXPECT_FALSE(probes->isDisplayMirrored(output));
        loop.advance(MacIdleMonitor::kTickSeconds);
    }
    EXPECT_EQ(probes->outputReads(), before + 1);

    // Making the output the primary one changes the setup: RandR tells, and it is read again.
    const pid_t xrandr = desktop->spawn({"xrandr", "--output", outputName(), "--primary"});
    ASSERT_GT(xrandr, 0);
    ASSERT_TRUE(desktop->waitFor([&] {
        EXPECT_EQ(probes->displayBounds(output), (Rect{0, 0, 1280, 800}));
        return probes->outputReads() > before + 1;
    }));
    const auto after = probes->outputReads();
    EXPECT_EQ(probes->displayBounds(output), (Rect{0, 0, 1280, 800}));
    EXPECT_EQ(probes->outputReads(), after);
}

TEST_F(X11Probes, WindowsAreListedFrontToBackAndTheActiveWindowNamesTheFrontProcess) {
    const xcb_window_t back = desktop->createWindow(plan({100, 100, 300, 200}, 1111));
    const xcb_window_t front = desktop->createWindow(plan({500, 300, 300, 200}, 2222));
    const xcb_window_t nameless = desktop->createWindow(plan({50, 50, 200, 150}, std::nullopt));
    ASSERT_TRUE(back && front && nameless);
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto list = probes->windowsFrontToBack();
        return list && list->size() == 3;
    }));
    const auto list = *probes->windowsFrontToBack();
    EXPECT_EQ(list[0].ownerPID, std::nullopt);  // the nameless window came last, on top
    EXPECT_EQ(list[1].ownerPID, 2222);
    EXPECT_EQ(list[2].ownerPID, 1111);
    EXPECT_EQ(list[1].layer, window_layer::kNormal);
    // The active window says no process: none is frontmost.
    EXPECT_EQ(probes->frontmostPID(), std::nullopt);
    ASSERT_TRUE(desktop->activate(front));
    ASSERT_TRUE(desktop->waitFor([&] { return probes->frontmostPID() == 2222; }));
    // While the same window stays active the answer is kept: asking costs no round trip.
    const auto reads = probes->frontmostReads();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(probes->frontmostPID(), 2222);
    EXPECT_EQ(probes->frontmostReads(), reads);
    ASSERT_TRUE(desktop->activate(back));
    EXPECT_TRUE(desktop->waitFor([&] { return probes->frontmostPID() == 1111; }));
}

TEST(X11ProbesNoDisplay, EveryReadingIsAbsent) {
    ManualRunLoop loop;
    FakeScreenList screens;
    X11WindowList windows(":65000");
    X11ScreenProbes probes(loop, screens, windows, nullptr, ":65000");
    EXPECT_EQ(probes.windowsFrontToBack(), std::nullopt);
    EXPECT_EQ(probes.frontmostPID(), std::nullopt);
    EXPECT_EQ(probes.displayBounds(1), std::nullopt);
    EXPECT_FALSE(probes.isDisplayMirrored(1));
    EXPECT_TRUE(probes.screens().empty());
    std::vector<ScreenSessionEvent> heard;
    auto subscription = probes.observeSessionEvents([&](ScreenSessionEvent e) { heard.push_back(e); });
    loop.runPending();
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace nappaw
