// Perch candidates and one-window readings over the real window list: windows of "another
// process" (their _NET_WM_PID says so) and of this one, managed by openbox on a private Xvfb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "linux/X11WindowList.hpp"
#include "windows/WindowPerchReading.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;

namespace {

constexpr double kPet = 80;  // margin 140
// Stands for another process and only has to differ from getpid(), since candidates() excludes
// that one.
constexpr std::uint32_t kOtherPID = 4242;

// Asks the window manager (EWMH client message to the root) to change `window`.
void askWindowManager(PrivateDesktop& desktop, xcb_window_t window, const char* type,
                      std::array<std::uint32_t, 5> data) {
    // Zeroed first, so the fields not set below hold no stray bytes when the event is sent.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // Says that the data is five 32-bit values, which lets the X server swap bytes correctly
    // between clients.
    message.format = 32;
    message.window = window;
    message.type = desktop.atom(type);
    for (std::size_t i = 0; i < data.size(); ++i) message.data.data32[i] = data[i];
    // The event goes to the root with the substructure masks because the window manager listens
    // there. Sent to the window itself, it would not reach openbox as a request.
    xcb_send_event(desktop.connection(), 0, desktop.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, so this sends the message now. The change itself happens later in
    // openbox, and callers have to wait for its effect.
    xcb_flush(desktop.connection());
}

class PerchReadingX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
        // GTEST_SKIP returns from SetUp and the test body does not run, so the tests can use
        // desktop and list without checking them for null.
        if (!desktop) GTEST_SKIP() << why;
        list = std::make_unique<X11WindowList>(desktop->display());
    }

    // Creates a window and returns only once openbox has framed it. Returns 0 if creation fails or
    // the frame extents do not appear in time, so callers assert on the result before using it.
    xcb_window_t window(Rect frame, std::uint32_t pid) {
        PrivateDesktop::WindowPlan plan;
        plan.frame = frame;
        plan.pid = pid;
        const auto w = desktop->createWindow(plan);
        // The frame extents arrive with managing; the bounds are read with them.
        if (w && !desktop->waitFor([&] { return desktop->propertyExists(w, "_NET_FRAME_EXTENTS"); })) return 0;
        return w;
    }
    // The frame as the list under test reports it. A failed read gives an empty rectangle, which
    // does not cover the screen, so a wait on these bounds simply goes on.
    Rect bounds(xcb_window_t w) {
        const auto read = list->window(w, WindowText::skip);
        return read ? read->bounds : Rect();
    }
    // Reads the list anew on each call, so a test can compare the result before and after a
    // change. Windows are told apart by the process number they carry, and those with this
    // process's own number are left out.
    std::vector<PerchWindowCandidate> candidates() {
        return perchCandidates(*list, {.space = space, .excludingPID = static_cast<std::int32_t>(::getpid()),
                                       .canvasSize = space.quartzVisibleFrame.size, .petSizePt = kPet,
                                       .furnitureRect = {}});
    }

    // Xvfb's 1280 x 800 screen; openbox keeps no panel, so all of it is visible.
    const PlaygroundQuartzSpace space{Rect(0, 0, 1280, 800), Rect(0, 0, 1280, 800)};
    std::unique_ptr<PrivateDesktop> desktop;
    // Declared after desktop and so destroyed before it: the list goes while the display it reads
    // still exists.
    std::unique_ptr<X11WindowList> list;
};

}  // namespace

TEST_F(PerchReadingX11Test, OnlyOtherProcessesWindowsAreCandidatesAndTheirTopIsTheFrameTop) {
    const auto own = window({100, 150, 400, 250}, static_cast<std::uint32_t>(::getpid()));
    const auto other = window({700, 150, 400, 250}, kOtherPID);
    ASSERT_TRUE(own && other);
    const Rect frame = bounds(other);
    // The title bar is part of it: the client itself starts lower.
    xcb_connection_t* c = desktop->connection();
    // Gives the client's own corner in root coordinates, without the title bar. The reply is
    // allocated by xcb and belongs to the caller, hence the free below.
    auto* client = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, other, desktop->root(), 0, 0), nullptr);
    ASSERT_NE(client, nullptr);
    EXPECT_LT(frame.minY(), client->dst_y);
    std::free(client);

    const auto got = candidates();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].windowID, other);
    // Compares directly with root coordinates, because the visible frame here starts at 0, 0 and
    // the conversion shifts nothing.
    EXPECT_EQ(got[0].playgroundRect, frame);
    // Left inset 0.6 × 80 + 92 = 140, right inset 48: a frame from 700 to 1100 would give 840 to
    // 1052.
    EXPECT_EQ(got[0].unoccludedCenterSpans,
              (std::vector<PerchSpan>{{frame.minX() + 0.6 * kPet + 92, frame.maxX() - 48}}));
}

TEST_F(PerchReadingX11Test, AWindowAcrossAnothersTopLeavesTheUncoveredSpans) {
    const auto back = window({100, 200, 800, 400}, kOtherPID);
    const auto front = window({450, 180, 300, 300}, kOtherPID + 1);  // mapped later: on top
    ASSERT_TRUE(back && front);
    // Expected values come from the bounds read back, not from the planned frames, since the
    // decorations openbox adds change the edges.
    const Rect b = bounds(back);
    const Rect f = bounds(front);

    const auto got = candidates();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].windowID, front);
    EXPECT_EQ(got[0].zOrderRank, 0);
    EXPECT_EQ(got[1].windowID, back);
    EXPECT_EQ(got[1].zOrderRank, 1);
    // The front window blocks 28 beyond each of its edges. With edges at 450 and 750 the gap would
    // run from 422 to 778.
    EXPECT_EQ(got[1].unoccludedCenterSpans,
              (std::vector<PerchSpan>{{b.minX() + 0.6 * kPet + 92, f.minX() - 28}, {f.maxX() + 28, b.maxX() - 48}}));
}

TEST_F(PerchReadingX11Test, AMaximisedWindowIsNoCandidateAndHidesTheOnesBehind) {
    const auto back = window({100, 200, 800, 400}, kOtherPID);
    const auto front = window({300, 300, 400, 300}, kOtherPID + 1);
    ASSERT_TRUE(back && front);
    // Both must be candidates first. Otherwise the empty result at the end could have a cause
    // other than the maximising.
    ASSERT_EQ(candidates().size(), 2u);

    // In _NET_WM_STATE the first value 1 means add, the next two name the states, and the fourth
    // marks the request as coming from an application. Both directions go in one message.
    askWindowManager(*desktop, front, "_NET_WM_STATE",
                     {1, desktop->atom("_NET_WM_STATE_MAXIMIZED_VERT"), desktop->atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0});
    ASSERT_TRUE(desktop->waitFor([&] { return coversScreen(bounds(front), space.quartzFullFrame); }));
    EXPECT_TRUE(candidates().empty());
}

TEST_F(PerchReadingX11Test, OneWindowReadsVisibleThenMinimisedThenGone) {
    const auto w = window({200, 200, 500, 300}, kOtherPID);
    ASSERT_TRUE(w);
    const PerchWindowSnapshot shown = windowSnapshot(*list, w, space);
    EXPECT_EQ(shown, PerchWindowSnapshot::visible(bounds(w)));

    askWindowManager(*desktop, w, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});  // IconicState
    // Unmapping and the list's reading need not change at the same moment, so each is waited for.
    // The second wait accepts anything but visible, and the check after it insists on minimised.
    ASSERT_TRUE(desktop->waitFor([&] { return !desktop->viewable(w); }));
    ASSERT_TRUE(desktop->waitFor([&] { return windowSnapshot(*list, w, space).kind != PerchWindowSnapshot::Kind::visible; }));
    EXPECT_EQ(windowSnapshot(*list, w, space), PerchWindowSnapshot::minimized());

    xcb_destroy_window(desktop->connection(), w);
    // The window manager drops a destroyed window from its client list a little later, so reading
    // at once could still meet the old entry.
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto l = desktop->clientList();
        return std::ranges::find(l, w) == l.end();
    }));
    EXPECT_EQ(windowSnapshot(*list, w, space), PerchWindowSnapshot::closedOrHidden());
}
