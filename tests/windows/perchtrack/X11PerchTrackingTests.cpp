// The tracker on real X11 window lists: the main actor's and the query thread's own
// connection, following a window of another client that openbox moves, iconifies and loses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>

#include <xcb/xcb.h>

#include "base/RandomSource.hpp"
#include "support/privatedesktop/PrivateDesktop.hpp"
#include "linux/X11WindowList.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "windows/WindowPerchTracker.hpp"

namespace nappaw {
namespace {

using testing::PrivateDesktop;
using Event = WindowPerchTracker::PerchEvent;
using Mode = WindowPerchTracker::TrackingMode;

// Runs the tracker against a private openbox display and checks which events it raises as a real
// window is moved, iconified and destroyed. The test changes the window through the desktop's
// connection, waits until mainList sees the change, and only then lets the tracker poll through
// the connection made by its factory. Without that wait a poll could read the old state, since the
// X server and the window manager act asynchronously. Timer time is virtual and advanced by hand,
// while the query thread's answer is waited for in real time.
class X11PerchTrackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // A null desktop skips the test with the reason in why. The test body does not run then,
        // but TearDown does, with tracker still null.
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
        if (!desktop) GTEST_SKIP() << why;
        mainList = std::make_unique<X11WindowList>(desktop->display());
        tracker = std::make_unique<WindowPerchTracker>(loop, random);
        // The factory captures the display by value, not the fixture, so that the tracker can open
        // a second connection of its own. The pid passed here is this process's, which is why the
        // test window is given a different one.
        tracker->attachWindowList(
            *mainList, [display = desktop->display()] { return std::make_unique<X11WindowList>(display); },
            static_cast<std::int32_t>(::getpid()));
        // The private screen is 1280 x 800 without panels: playground = root coordinates.
        tracker->spaceProvider = [] {
            return WindowPerchSpaceSnapshot{.space = {.quartzFullFrame = {0, 0, 1280, 800},
                                                      .quartzVisibleFrame = {0, 0, 1280, 800}},
                                            .canvasSize = {1280, 800},
                                            .petSize = 80,
                                            .furnitureRect = {},
                                            .anchorOffsetX = 0};
        };
        tracker->onPerchEvent = [this](const Event& event) { events.push_back(event); };
    }

    // The tracker goes first, while the loop, the random source and mainList that it was given
    // still exist.
    void TearDown() override { tracker.reset(); }

    // One poll of the perched window, waiting (really) for the query thread's reading.
    void pollOnce(double interval) {
        loop.advance(interval);
        // Advancing virtual time starts the poll, but its result arrives as a post from another
        // thread. Each round waits up to 5 real seconds and then runs what was posted; the bound
        // of 20 rounds turns a lost reading into a failure instead of a hang.
        for (int round = 0; round < 20 && tracker->isPollInFlight(); ++round) {
            loop.waitForPost(5.0);
            loop.runPending();
        }
        ASSERT_FALSE(tracker->isPollInFlight());
    }

    // Sends a client message to the root window with the substructure masks, which is how a client
    // addresses the window manager. Format 32 means the payload is five 32-bit words.
    void askManager(xcb_window_t window, const char* type, std::array<std::uint32_t, 5> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = desktop->atom(type);
        for (std::size_t i = 0; i < data.size(); ++i) message.data.data32[i] = data[i];
        xcb_send_event(desktop->connection(), 0, desktop->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(desktop->connection());
    }

    std::unique_ptr<PrivateDesktop> desktop;
    ManualRunLoop loop;
    SeededRandom random{7};
    std::unique_ptr<X11WindowList> mainList;
    std::vector<Event> events;
    // Declared last, so it is also destroyed before the members above it.
    std::unique_ptr<WindowPerchTracker> tracker;
};

TEST_F(X11PerchTrackingTest, FollowsAMovedWindowThenReportsItMinimisedAndClosed) {
    PrivateDesktop::WindowPlan plan;
    plan.frame = {200, 300, 500, 300};
    plan.pid = 4343;  // another process's window
    const xcb_window_t w = desktop->createWindow(plan);
    ASSERT_TRUE(w);
    const PerchWindowSnapshot first = tracker->sampleNow(w);
    ASSERT_EQ(first.kind, PerchWindowSnapshot::Kind::visible);
    // The tracker's own reading is the baseline, not the planned frame, because the manager may
    // place or decorate the window differently. The poll after it must therefore find no
    // difference.
    const Rect home = first.rect;
    tracker->setMode(Mode::perched(w, false), home);
    pollOnce(0.1);
    EXPECT_TRUE(events.empty());

    // Values follow the order of the mask bits, x before y.
    const std::uint32_t to[] = {static_cast<std::uint32_t>(home.minX() + 60), static_cast<std::uint32_t>(home.minY() + 40)};
    xcb_configure_window(desktop->connection(), w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    xcb_flush(desktop->connection());
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto read = mainList->window(w, WindowText::skip);
        return read && read->bounds.origin != home.origin;
    }));
    pollOnce(0.1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::Kind::movedOrResized);
    // The expected rectangle is read back instead of computed from the +60 and +40 offsets, as the
    // manager has the last word on the position.
    const auto moved = mainList->window(w, WindowText::skip);
    ASSERT_TRUE(moved);
    EXPECT_EQ(events[0].newRect, moved->bounds);
    EXPECT_EQ(events[0].delta, moved->bounds.origin - home.origin);
    EXPECT_EQ(tracker->activePollRate(), WindowPerchTracker::PollRate::movingBoost60Hz);

    askManager(w, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});  // IconicState
    ASSERT_TRUE(desktop->waitFor([&] {
        const auto read = mainList->window(w, WindowText::skip);
        return read && !read->isOnscreen;
    }));
    // One frame at the boosted 60 Hz rate confirmed above is enough for the next poll to fall due.
    pollOnce(1.0 / 60);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], Event::minimized());

    xcb_destroy_window(desktop->connection(), w);
    xcb_flush(desktop->connection());
    // An empty result means the server no longer knows the window, unlike the iconified case,
    // where it is still read but not on screen.
    ASSERT_TRUE(desktop->waitFor([&] { return !mainList->window(w, WindowText::skip); }));
    pollOnce(1.0 / 60);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2], Event::closedOrHidden());
}

}  // namespace
}  // namespace nappaw
