#pragma once
// What the end-to-end tests ask of their private desktop: waiting on a condition with the
// desktop's events handled, the compositing manager, the app's window and its input region.
#include <QPoint>

#include <cstdint>
#include <functional>

#include <xcb/xcb.h>

#include "support/privatedesktop/PrivateDesktop.hpp"

namespace nappaw::e2e {

// Looks at pred with the desktop's events handled in between, until it holds or the time is
// up: once a 20 ms slice, and after a dear look (a screenshot and its search) a rest of at
// least four times its length (see pacedWait).
bool waitUntil(testing::PrivateDesktop& desktop, const std::function<bool()>& pred, double seconds);

// The same rule for a wait whose events come through the Qt loop (the accessibility bus, a
// page's reports, helper programs' output): pred is looked at after the events so far are
// handled, never once per event. A Qt application must exist.
bool waitOnQtLoop(const std::function<bool()>& pred, double seconds);

// The rule both follow: pump(s) handles events for s seconds (0: those already waiting).
bool pacedWait(const std::function<bool()>& pred, double seconds, const std::function<void(double)>& pump);

// A compositing manager owns the screen's _NET_WM_CM_S0.
bool compositorRunning(testing::PrivateDesktop& desktop);
// The same through any connection to the desktop's server.
bool compositorRunning(xcb_connection_t* connection);

// The managed window of process pid (0 while there is none).
xcb_window_t windowOfProcess(testing::PrivateDesktop& desktop, std::int64_t pid);

// Whether window takes a click at a root point: its frame's input region (where the window
// manager copies the client's) covers it.
bool takesClickAt(testing::PrivateDesktop& desktop, xcb_window_t window, QPoint root);
// The same through any connection to the desktop's server.
bool takesClickAt(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, QPoint at);

// The window of that process on a connection of the test's own to a desktop, whose screen
// has this root.
xcb_window_t windowOfProcess(xcb_connection_t* c, xcb_window_t root, std::int64_t pid);

// Whether another client holds the keyboard grab (a popup's), asked without taking it.
bool keyboardGrabbedByAnother(xcb_connection_t* c, xcb_window_t root);

}  // namespace nappaw::e2e
