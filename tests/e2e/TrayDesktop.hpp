#pragma once
// The real lumaro with a panel's tray on the accessibility desktop (tests/support/
// AccessibleDesktop): its icon registered with the test tray host, its windows read from
// the X server, its controls found by their accessible names (read afresh from the
// accessibility bus, nothing cached, with the windows the bus announced: Qt leaves its
// popups out of the application's children) and pressed with xdotool. Every wait is on a
// condition.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QRect>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/DesktopChecks.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/RootShot.hpp"
#include "support/AccessibleDesktop.hpp"
#include "support/ScopedEnvironment.hpp"
#include "support/StatusNotifierProbe.hpp"

namespace nappaw::e2e {

class AccessibilityWatch;

inline constexpr int kStartMs = static_cast<int>(kStartSeconds * 1000);
inline constexpr int kActMs = static_cast<int>(kActSeconds * 1000);
// The popover's width in pixels (one pixel per point here).
inline constexpr int kPopoverWidth = 328;
// Window placement is exact but for rounding.
inline constexpr int kPlaceSlack = 2;
// Where the pointer is when the icon is clicked: upper half, room all round.
inline constexpr int kPointerX = 700;
inline constexpr int kPointerY = 300;

nlohmann::json readJson(const std::filesystem::path& path);
// The standard defaults suite of the app's home ("standard.json"); null when unreadable.
nlohmann::json standardDefaults(const std::filesystem::path& home);

// MARK: - X11

struct XWindowInfo {
    xcb_window_t window = 0;
    QRect frame;  // the window's own rectangle on the root (without the manager's frame)
    bool overrideRedirect = false;
    std::string title;
};

xcb_atom_t internAtom(xcb_connection_t* c, const char* name);
// The viewable windows of process pid: the root's children (override-redirect popups, the
// manager's frames) and the clients inside the frames.
std::vector<XWindowInfo> viewableWindowsOf(xcb_connection_t* c, xcb_window_t root, std::uint32_t pid);
// The popover: a viewable override-redirect window of the app as wide as the popover.
std::optional<XWindowInfo> popoverWindow(xcb_connection_t* c, xcb_window_t root, pid_t pid);
// The root's child that holds `window` (its frame, or the window itself).
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window);
// Whether `upper`'s top level is stacked above `lower`'s.
bool stackedAbove(xcb_connection_t* c, xcb_window_t root, xcb_window_t upper, xcb_window_t lower);
// Whether a window of process pid other than `target`, stacked above it, takes a click at
// `at` (the input shape decides: the pet's stage takes clicks only where the pet and its
// furniture are).
bool coveredAt(xcb_connection_t* c, xcb_window_t root, pid_t pid, xcb_window_t target, QPoint at);
// Asks the window manager for what a pager would: _NET_WM_STATE or _NET_CLOSE_WINDOW.
void sendToWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const char* type,
                         std::uint32_t d0, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3);
void closeWindow(xcb_connection_t* c, xcb_window_t root, xcb_window_t window);

// MARK: - The watcher

// The watcher's RegisteredStatusNotifierItems, asked without blocking: each look starts a
// call when none is in flight and takes the answer once it came (the wait's event loop
// delivers it), so a slow or busy bus never holds a wait past its deadline.
class RegisteredItemsPoll {
public:
    explicit RegisteredItemsPoll(const QDBusConnection& bus) : bus_(bus) {}
    // The latest answer; none before the first, or when the watcher answered with an error.
    std::optional<QStringList> look();

private:
    QDBusConnection bus_;
    std::optional<QDBusPendingCall> pending_;
    std::optional<QStringList> latest_;
};

// MARK: - Accessibility

struct Control {
    std::string name;
    std::string description;
    QRect extents;
    // A text that only labels something (a row's title beside its switch, say).
    bool label = false;
    // A switch or chip that is on.
    bool checked = false;
};

using NameTest = std::function<bool(const std::string&)>;
using ControlTest = std::function<bool(const Control&)>;
NameTest named(const std::string& name);
NameTest startingWith(const std::string& prefix);

// The showing controls of the application with process id pid whose accessible names pass
// `wanted` (and which pass `also`, when given), read afresh from the bus, under its windows
// and the ones the bus announced; at most `most` of them, the walk stops there.
std::vector<Control> showingControls(pid_t pid, const NameTest& wanted, const ControlTest& also = {},
                                     std::size_t most = SIZE_MAX);
std::optional<Control> showingControl(pid_t pid, const NameTest& wanted, const ControlTest& also = {});

// MARK: - The fixture

// The app on the accessibility desktop's session bus with the tray host there; the home's
// standard defaults start as initialDefaults() says.
class TrayHostTest : public ::testing::Test {
public:
    TrayHostTest();
    ~TrayHostTest() override;

protected:
    void SetUp() override;
    void TearDown() override;
    virtual nlohmann::json initialDefaults() const { return nlohmann::json::object(); }
    // Runs once the desktop is up, right before the app starts (services the app should
    // find on the desktop's bus, a server it talks to). False fails the test's setup.
    virtual bool beforeAppStarts() { return true; }

    // The process whose windows and controls are looked at: the one started here, unless a
    // test follows another (the one a relaunch started).
    virtual pid_t appPid() const { return lumaro->pid(); }

    bool until(const std::function<bool()>& done, int timeoutMs = kActMs);
    std::optional<QRect> popover();
    // Waits for a showing control whose name passes `wanted` (and, when given, lies inside `within`).
    std::optional<Control> control(const NameTest& wanted, std::optional<QRect> within = std::nullopt);
    bool press(const Control& c);
    bool pressAt(QPoint at);
    // The item the app registered with the watcher; waits for it.
    std::optional<nappaw::testing::StatusNotifierProbe> registeredItem();

    // Moves the pointer to (kPointerX, kPointerY) and clicks the icon there, as the host does.
    enum class Closed { longAgo, justByAPressOutside };
    std::optional<QRect> openPopover(const nappaw::testing::StatusNotifierProbe& item, Closed closed = Closed::longAgo);
    // Waits until the popover is up and holds the keyboard grab (keys sent before reach
    // whatever has the focus).
    bool popoverHoldsKeyboard();

    // The app's log and the names of its showing controls.
    std::string context();

    nappaw::testing::AccessibleDesktop desktop;
    std::unique_ptr<LumaroProcess> lumaro;
    std::unique_ptr<QDBusConnection> bus_;
    // The test's connection to the desktop (its screenshots go through it too) and its root.
    std::unique_ptr<RootCamera> camera_;
    xcb_connection_t* x_ = nullptr;
    xcb_window_t root_ = 0;

private:
    std::unique_ptr<AccessibilityWatch> watch_;
};

}  // namespace nappaw::e2e
