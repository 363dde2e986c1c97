#include "e2e/DesktopChecks.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/shape.h>

namespace nappaw::e2e {

bool pacedWait(const std::function<bool()>& pred, double seconds, const std::function<void(double)>& pump) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    // pred is looked at once per slice, after the events so far are handled. The programs
    // under test keep the X server and the buses busy (a moving panel sends events all the
    // time) and many predicates take a screenshot: looking at each event would spend most
    // of the machine on screenshots and starve the programs the test waits for.
    // A look that takes longer (a screenshot costs the X server a copy of the screen and
    // the test a search of it) is followed by a rest of at least kRestPerLook times its
    // length, so the waits of a test take at most a fifth of a core however dear their
    // looks, and on two cores leave the machine to the programs under test.
    constexpr double kSliceSeconds = 0.02;
    constexpr double kRestPerLook = 4;
    for (;;) {
        const auto round = Clock::now();
        pump(0);
        const auto look = Clock::now();
        if (pred()) return true;
        const auto looked = Clock::now();
        const double left = std::chrono::duration<double>(deadline - looked).count();
        if (left <= 0) return false;
        const double lookSeconds = std::chrono::duration<double>(looked - look).count();
        const double rest = std::max(kSliceSeconds - std::chrono::duration<double>(looked - round).count(),
                                     kRestPerLook * lookSeconds);
        if (rest > 0) pump(std::min(rest, left));
    }
}

bool waitUntil(testing::PrivateDesktop& desktop, const std::function<bool()>& pred, double seconds) {
    const auto never = [] { return false; };
    return pacedWait(pred, seconds, [&](double s) { desktop.waitFor(never, s); });
}

bool waitOnQtLoop(const std::function<bool()>& pred, double seconds) {
    return pacedWait(pred, seconds, [](double s) {
        // processEvents delivers posted events (work another thread handed over) before it
        // waits, and returns from the wake of a new one without delivering it: they are
        // delivered at once, else what they settle would wait for the next event.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        if (s <= 0) return;
        const int ms = std::max(1, static_cast<int>(std::ceil(s * 1000)));
        QDeadlineTimer until(ms, Qt::PreciseTimer);
        // Wakes the wait below at the deadline at the latest; started again should it have
        // fired early.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        while (!until.hasExpired()) {
            if (!wake.isActive()) wake.start(static_cast<int>(std::max<qint64>(1, until.remainingTime())));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents();
        }
    });
}

bool compositorRunning(testing::PrivateDesktop& desktop) { return compositorRunning(desktop.connection()); }

xcb_window_t windowOfProcess(testing::PrivateDesktop& desktop, std::int64_t pid) {
    for (const xcb_window_t w : desktop.clientList())
        if (desktop.cardinal(w, "_NET_WM_PID") == static_cast<std::uint32_t>(pid)) return w;
    return 0;
}

namespace {

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

// The 32-bit values of a window's property of this type.
std::vector<std::uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
    if (!reply) return values;
    if (reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

}  // namespace

bool compositorRunning(xcb_connection_t* c) {
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atomNamed(c, "_NET_WM_CM_S0")), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

xcb_window_t windowOfProcess(xcb_connection_t* c, xcb_window_t root, std::int64_t pid) {
    const xcb_atom_t wmPid = atomNamed(c, "_NET_WM_PID");
    for (const std::uint32_t w : property32(c, root, atomNamed(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        const auto owner = property32(c, w, wmPid, XCB_ATOM_CARDINAL);
        if (!owner.empty() && owner.front() == static_cast<std::uint32_t>(pid)) return w;
    }
    return 0;
}

bool takesClickAt(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, QPoint at) {
    if (!window) return false;
    xcb_window_t frame = window;
    for (;;) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
        if (!tree) break;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_NONE) break;
        frame = parent;
    }
    auto* local = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, root, frame, static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y())),
        nullptr);
    if (!local) return false;
    const int x = local->dst_x, y = local->dst_y;
    std::free(local);
    auto* rects = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, frame, XCB_SHAPE_SK_INPUT), nullptr);
    if (!rects) return false;
    bool covered = false;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(rects);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(rects); ++i)
        covered |= x >= r[i].x && y >= r[i].y && x < r[i].x + r[i].width && y < r[i].y + r[i].height;
    std::free(rects);
    return covered;
}

bool takesClickAt(testing::PrivateDesktop& desktop, xcb_window_t window, QPoint root) {
    return takesClickAt(desktop.connection(), desktop.root(), window, root);
}

bool keyboardGrabbedByAnother(xcb_connection_t* c, xcb_window_t root) {
    // A grab on a window that is not mapped never takes the keyboard: the server answers
    // "already grabbed" while another client holds it, else "not viewable".
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, 0, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    auto* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, probe, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    std::free(reply);
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return grabbed;
}

}  // namespace nappaw::e2e
