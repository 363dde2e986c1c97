// Input and bounding shapes and the panel's hints on real windows, under openbox where
// the window manager's handling is the point.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "linux/X11CompositorWatch.hpp"
#include "linux/X11PanelWindow.hpp"
#include "linux/X11WindowList.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;

namespace {

double area(const std::vector<Rect>& rects) {
    double a = 0;
    for (const auto& r : rects) a += r.width() * r.height();
    return a;
}

bool covers(const std::vector<Rect>& rects, Point p) {
    return std::ranges::any_of(rects, [&](const Rect& r) { return r.contains(p); });
}

std::unique_ptr<PrivateDesktop> startDesktop(PrivateDesktop::Manager manager) {
    std::string why;
    auto desktop = PrivateDesktop::start(manager, &why);
    if (!desktop) std::cerr << "skipped: " << why << "\n";
    return desktop;
}

int sendBufferOf(int socket) {
    int held = 0;
    socklen_t length = sizeof held;
    return ::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &held, &length) == 0 ? held : -1;
}

// The most one socket may ask for, as the system has it.
int mostSendBuffer() {
    std::ifstream in("/proc/sys/net/core/wmem_max");
    int most = 0;
    in >> most;
    return most;
}

}  // namespace

TEST(X11PanelWindow, InputRegionIsSetAndReadBack) {
    auto desktop = startDesktop(PrivateDesktop::Manager::none);
    if (!desktop) GTEST_SKIP();
    const auto w = desktop->createWindow({});
    X11PanelWindow panel(desktop->display());
    ASSERT_TRUE(panel.available());

    const std::vector<Rect> rects{{10, 10, 50, 40}, {100.4, 0.5, 19.2, 19.0}};
    ASSERT_TRUE(panel.setInputRegion(w, rects));
    auto back = panel.inputRegion(w);
    ASSERT_TRUE(back);
    EXPECT_EQ(area(*back), 50 * 40 + 20 * 20);  // fractions round outward to whole pixels
    EXPECT_TRUE(covers(*back, {100, 0}));
    EXPECT_TRUE(covers(*back, {119, 19}));

    ASSERT_TRUE(panel.setInputRegion(w, {}));
    EXPECT_EQ(panel.inputRegion(w), std::vector<Rect>{});

    EXPECT_FALSE(panel.setInputRegion(0x7654321, rects));  // no such window
    EXPECT_FALSE(panel.inputRegion(0x7654321));
}

TEST(X11PanelWindow, OpaqueRectsFollowTheAlphaThreshold) {
    // 6 x 4 picture, one byte per pixel: 17 is not painted, 18 is.
    const std::uint8_t a[] = {
        0,  18, 18, 0, 0,   0,    //
        0,  18, 18, 0, 255, 255,  //
        0,  18, 18, 0, 255, 255,  //
        17, 17, 17, 0, 0,   0,    //
    };
    const AlphaPlane plane{a, 6, 4, 6, 1, 0};
    const auto rects = X11PanelWindow::opaqueRects(plane);
    EXPECT_EQ(rects, (std::vector<Rect>{{1, 0, 2, 1}, {1, 1, 2, 2}, {4, 1, 2, 2}}));
    EXPECT_TRUE(X11PanelWindow::opaqueRects({a, 6, 4, 5, 1, 0}).empty());  // lines shorter than the width
    EXPECT_TRUE(X11PanelWindow::opaqueRects({nullptr, 6, 4, 6, 1, 0}).empty());
}

TEST(X11PanelWindow, BoundingRegionFromPaintedPixelsAndBack) {
    auto desktop = startDesktop(PrivateDesktop::Manager::none);
    if (!desktop) GTEST_SKIP();
    PrivateDesktop::WindowPlan plan;
    plan.frame = {0, 0, 64, 32};
    const auto w = desktop->createWindow(plan);
    X11PanelWindow panel(desktop->display());

    // ARGB pixels, alpha in the fourth byte: a painted 10 x 8 block at (20, 4).
    std::vector<std::uint8_t> pixels(64 * 32 * 4, 0);
    for (int y = 4; y < 12; ++y)
        for (int x = 20; x < 30; ++x) pixels[(y * 64 + x) * 4 + 3] = 200;
    ASSERT_TRUE(panel.setBoundingRegionFromAlpha(w, {pixels.data(), 64, 32, 64 * 4, 4, 3}));
    auto shape = panel.boundingRegion(w);
    ASSERT_TRUE(shape);
    EXPECT_EQ(*shape, (std::vector<Rect>{{20, 4, 10, 8}}));

    ASSERT_TRUE(panel.clearBoundingRegion(w));
    EXPECT_EQ(panel.boundingRegion(w), (std::vector<Rect>{{0, 0, 64, 32}}));
}

TEST(X11PanelWindow, PanelIsUnframedAboveOnEveryDesktopAndClicksPassOutsideItsInputRegion) {
    auto desktop = startDesktop(PrivateDesktop::Manager::openbox);
    if (!desktop) GTEST_SKIP();
    PrivateDesktop::WindowPlan belowPlan;
    belowPlan.frame = {100, 100, 400, 300};
    const auto below = desktop->createWindow(belowPlan);
    ASSERT_TRUE(below);

    PrivateDesktop::WindowPlan panelPlan;
    panelPlan.frame = {50, 40, 600, 500};
    panelPlan.map = false;
    const auto p = desktop->createWindow(panelPlan);
    const xcb_atom_t protocols[] = {desktop->atom("WM_DELETE_WINDOW"), desktop->atom("WM_TAKE_FOCUS")};
    desktop->setProperty(p, "WM_PROTOCOLS", "ATOM", 32, protocols, 2);
    desktop->sync();
    X11PanelWindow panel(desktop->display());
    ASSERT_TRUE(panel.applyPanelHints(p));
    ASSERT_TRUE(panel.setInputRegion(p, {}));
    xcb_map_window(desktop->connection(), p);
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto l = desktop->clientList();
        return desktop->viewable(p) && std::ranges::find(l, p) != l.end();
    }));

    // Never focusable: input hint off, no take-focus protocol.
    EXPECT_EQ(desktop->atomList(p, "WM_PROTOCOLS"), std::vector<xcb_atom_t>{protocols[0]});
    const auto hints = desktop->atomList(p, "WM_HINTS");
    ASSERT_GE(hints.size(), 2u);
    EXPECT_TRUE(hints[0] & 1);
    EXPECT_EQ(hints[1], 0u);
    // No frame, where it asked to be, on every desktop, above, out of task bar and pager.
    EXPECT_EQ(desktop->atomList(p, "_NET_FRAME_EXTENTS"), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    auto* at = xcb_translate_coordinates_reply(desktop->connection(),
                                               xcb_translate_coordinates(desktop->connection(), p, desktop->root(), 0, 0),
                                               nullptr);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->dst_x, 50);
    EXPECT_EQ(at->dst_y, 40);
    std::free(at);
    EXPECT_EQ(desktop->cardinal(p, "_NET_WM_DESKTOP"), 0xFFFFFFFFu);
    const auto states = desktop->atomList(p, "_NET_WM_STATE");
    for (const char* s : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_NE(std::ranges::find(states, desktop->atom(s)), states.end()) << s;

    // An ordinary window opened later stays below the panel.
    PrivateDesktop::WindowPlan laterPlan;
    laterPlan.frame = {700, 100, 200, 200};
    const auto later = desktop->createWindow(laterPlan);
    X11WindowList list(desktop->display());
    const auto above = list.windowsAbove(p, {});
    ASSERT_TRUE(above);
    EXPECT_TRUE(above->empty());

    // Empty input region: the click reaches the window below.
    // The window manager copies the client's input region to its frame when told of a
    // change, so the region is set again once the panel is managed.
    const xcb_window_t frame = desktop->topLevel(p);
    ASSERT_TRUE(panel.setInputRegion(p, {}));
    ASSERT_TRUE(desktop->waitFor([&] { return panel.inputRegion(frame) == std::vector<Rect>{}; }));
    desktop->click(200, 200);
    ASSERT_TRUE(desktop->waitFor([&] { return !desktop->pressedWindows.empty(); }));
    EXPECT_EQ(desktop->pressedWindows, std::vector<xcb_window_t>{below});

    // A captured rectangle takes the click, and still no focus moves to the panel.
    desktop->pressedWindows.clear();
    const std::vector<Rect> captured{{100, 110, 100, 100}};  // root 150..250, 150..250
    ASSERT_TRUE(panel.setInputRegion(p, captured));
    ASSERT_TRUE(desktop->waitFor([&] { return panel.inputRegion(frame) == captured; }));
    desktop->click(200, 200);
    ASSERT_TRUE(desktop->waitFor([&] { return !desktop->pressedWindows.empty(); }));
    EXPECT_EQ(desktop->pressedWindows, std::vector<xcb_window_t>{p});
    // Then a click on the other window: once openbox has made it active, it has handled
    // the click on the panel too.
    desktop->click(800, 200);
    ASSERT_TRUE(desktop->waitFor([&] { return desktop->cardinal(desktop->root(), "_NET_ACTIVE_WINDOW") == later; }));
    EXPECT_EQ(std::ranges::find(desktop->activeWindows, p), desktop->activeWindows.end());
    EXPECT_EQ(std::ranges::find(desktop->focusedWindows, p), desktop->focusedWindows.end());
}

TEST(X11PanelWindow, HintsReachAnAlreadyMappedWindowThroughTheWindowManager) {
    auto desktop = startDesktop(PrivateDesktop::Manager::openbox);
    if (!desktop) GTEST_SKIP();
    const auto w = desktop->createWindow({});
    ASSERT_TRUE(w);
    X11PanelWindow panel(desktop->display());
    ASSERT_TRUE(panel.applyPanelHints(w));
    const xcb_atom_t aboveAtom = desktop->atom("_NET_WM_STATE_ABOVE");
    const xcb_atom_t stickyAtom = desktop->atom("_NET_WM_STATE_SKIP_PAGER");
    EXPECT_TRUE(desktop->waitFor([&] {
        const auto states = desktop->atomList(w, "_NET_WM_STATE");
        return std::ranges::find(states, aboveAtom) != states.end() &&
               std::ranges::find(states, stickyAtom) != states.end() &&
               desktop->cardinal(w, "_NET_WM_DESKTOP") == 0xFFFFFFFFu;
    }));
}

TEST(X11CompositorWatch, FollowsTheCompositingManagerSelection) {
    auto desktop = startDesktop(PrivateDesktop::Manager::none);
    if (!desktop) GTEST_SKIP();
    ManualRunLoop loop;
    X11CompositorWatch watch(loop, desktop->display());
    ASSERT_TRUE(watch.available());
    EXPECT_FALSE(watch.running().value());

    auto waitRunning = [&](bool wanted) {
        for (int i = 0; i < 100 && watch.running().value() != wanted; ++i) {
            loop.waitForPost(0.1);
            loop.runPending();
        }
        return watch.running().value() == wanted;
    };
    PrivateDesktop::WindowPlan plan;
    plan.map = false;
    const auto owner = desktop->createWindow(plan);
    xcb_set_selection_owner(desktop->connection(), owner, desktop->atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    desktop->sync();
    EXPECT_TRUE(waitRunning(true));
    xcb_destroy_window(desktop->connection(), owner);
    desktop->sync();
    EXPECT_TRUE(waitRunning(false));
}

TEST(X11PanelWindow, UnavailableWithoutADisplay) {
    X11PanelWindow panel(":98765");
    EXPECT_FALSE(panel.available());
    EXPECT_FALSE(panel.setInputRegion(1, {}));
    EXPECT_FALSE(panel.applyPanelHints(1));
}

TEST(X11PanelWindow, ASendBufferIsWidenedAsFarAsTheSystemLetsAndNeverNarrowed) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const int before = sendBufferOf(pair[0]);
    const int most = mostSendBuffer();
    ASSERT_GT(most, 0);

    // Asked for more than it has: as much as asked, or the system's most, twice over.
    const int wide = X11PanelWindow::kDrawingSendBufferBytes;
    ASSERT_LT(before, wide);
    EXPECT_EQ(X11PanelWindow::widenSendBuffer(pair[0], wide), 2 * std::min(wide, most));
    EXPECT_EQ(sendBufferOf(pair[0]), 2 * std::min(wide, most));

    // Asked for less than it holds: left as it is.
    EXPECT_EQ(X11PanelWindow::widenSendBuffer(pair[1], before / 4), before);
    EXPECT_EQ(sendBufferOf(pair[1]), before);

    ::close(pair[0]);
    ::close(pair[1]);
    // No socket there: nothing to answer. (A pipe, not a closed number, which another
    // thread's file might take meanwhile.)
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    EXPECT_EQ(X11PanelWindow::widenSendBuffer(pipe[1], wide), std::nullopt);
    ::close(pipe[0]);
    ::close(pipe[1]);
    EXPECT_EQ(X11PanelWindow::widenSendBuffer(-1, wide), std::nullopt);
    EXPECT_EQ(X11PanelWindow::widenDrawingSendBuffer(nullptr), std::nullopt);
}
