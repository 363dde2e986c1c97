#pragma once
// How the application shows itself to the desktop beyond its windows: the task-bar/dock
// presence (regular application or tray only), the dock tile and activating the
// application over others. Also the application's own top-level windows as the dock's
// reopen request walks them, and the registry its ordinary windows report to.
#include <memory>
#include <string_view>
#include <vector>

namespace nappaw {

enum class AppActivationPolicy { regular, accessory };

class AppPresence {
public:
    virtual ~AppPresence() = default;

    // False when the desktop has no such switch; the calls below then change nothing on
    // screen, and the policy reads back as last set.
    virtual bool available() const = 0;
    virtual AppActivationPolicy activationPolicy() const = 0;
    virtual void setActivationPolicy(AppActivationPolicy policy) = 0;
    // Asks the dock to draw the application's tile again.
    virtual void redisplayDockTile() = 0;
    // Brings the application forward, ignoring other applications.
    virtual void activateIgnoringOtherApps() = 0;
};

// One top-level window of this application.
class AppWindow {
public:
    virtual ~AppWindow() = default;
    // Floating helper windows (popups, tool windows) are panels.
    virtual bool isPanel() const = 0;
    virtual bool canBecomeMain() const = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMiniaturized() const = 0;
    virtual void deminiaturize() = 0;
    // Raises the window and gives it the keyboard focus.
    virtual void makeKeyAndOrderFront() = 0;
};

// The application's top-level windows in stacking order, front first.
class AppWindowList {
public:
    virtual ~AppWindowList() = default;
    virtual std::vector<std::shared_ptr<AppWindow>> windowsInOrder() const = 0;
};

// Where an ordinary window (not a panel) reports that it opens and closes, under its fixed
// identifier ("mac.den.main", "mac.stretch", ...).
class AppWindowRegistry {
public:
    virtual ~AppWindowRegistry() = default;
    // Before the window is brought to the front.
    virtual void windowDidOpen(std::string_view windowID) = 0;
    virtual void windowDidClose(std::string_view windowID) = 0;
};

}  // namespace nappaw
