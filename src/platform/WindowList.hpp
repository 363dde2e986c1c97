#pragma once
// The other applications' top-level windows in their stacking order, for the questions
// "is an ordinary window under the pointer behind the pet's panel", "does a window
// above the panel cover this point" and "which window tops can the pet sit on".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"

namespace nappaw {

using DesktopWindowId = std::uint32_t;

namespace window_layer {
// Stacking levels as the pointer behaviours know them; only ordinary windows are 0.
inline constexpr int kDesktop = -2147483623;  // the desktop picture
// The desktop's own window (_NET_WM_WINDOW_TYPE_DESKTOP), which carries the icons.
inline constexpr int kDesktopIcon = kDesktop + 20;
// Windows kept below the ordinary ones (_NET_WM_STATE_BELOW): above the desktop, below 0.
inline constexpr int kBelow = -20;
inline constexpr int kNormal = 0;
inline constexpr int kFloating = 3;
inline constexpr int kDock = 20;
inline constexpr int kNotification = 23;
inline constexpr int kPopUp = 101;
}  // namespace window_layer

// What the window says it is.
enum class DesktopWindowKind { normal, dialog, utility, toolbar, menu, splash, popUp, dock, notification, desktop };

// Owner names given to the desktop's own furniture, so the pointer tests that ignore the
// system's windows by owner name ignore these too.
namespace window_owner {
inline constexpr const char* kDock = "Dock";
inline constexpr const char* kNotifications = "Notification Center";
inline constexpr const char* kWallpaper = "Wallpaper";
}  // namespace window_owner

struct DesktopWindow {
    DesktopWindowId id = 0;
    std::string ownerName;   // the application's class name, or a window_owner name
    std::string windowName;  // title, UTF-8; empty when it has none
    std::int32_t ownerPID = 0;  // 0 when the window does not say
    int layer = window_layer::kNormal;
    // Viewable, not _NET_WM_STATE_HIDDEN and on the current desktop. A listed window that is
    // minimised or on another desktop is not on screen.
    bool isOnscreen = true;
    double alpha = 1.0;      // 0..1; 1 when the window sets no opacity
    bool hasAlpha = false;   // the window sets _NET_WM_WINDOW_OPACITY
    Rect bounds;             // desktop coordinates with the window manager's frame
    EdgeInsets frameExtents{};  // the manager's frame and the border around the client area, in bounds
    DesktopWindowKind kind = DesktopWindowKind::normal;
    friend bool operator==(const DesktopWindow&, const DesktopWindow&) = default;
};

// Titles and class names cost a read each per window; geometry-only readers skip them.
enum class WindowText : std::uint8_t { read, skip };

struct WindowListOptions {
    bool onscreenOnly = true;             // leave out minimised windows and other desktops
    bool excludeDesktopElements = true;   // leave out the desktop background window
    std::optional<std::int32_t> excludeOwnerPID;  // e.g. this process's own windows
    WindowText text = WindowText::read;   // skip: ownerName and windowName stay empty

    bool admits(const DesktopWindow& w) const {
        return !(onscreenOnly && !w.isOnscreen) &&
               !(excludeDesktopElements && w.kind == DesktopWindowKind::desktop) &&
               !(excludeOwnerPID && w.ownerPID == *excludeOwnerPID);
    }
};

class WindowList {
public:
    virtual ~WindowList() = default;

    // False when this session cannot list windows (no display).
    virtual bool available() const = 0;

    // All lists are bottom-to-top (the last entry is frontmost) and called on the main
    // actor. nullopt when the list cannot be read or, for the relative queries, the
    // reference window is not one of the managed windows (also while no EWMH window
    // manager runs).
    virtual std::optional<std::vector<DesktopWindow>> windows(const WindowListOptions& options) = 0;
    virtual std::optional<std::vector<DesktopWindow>> windowsBelow(DesktopWindowId reference,
                                                                   const WindowListOptions& options) = 0;
    virtual std::optional<std::vector<DesktopWindow>> windowsAbove(DesktopWindowId reference,
                                                                   const WindowListOptions& options) = 0;

    // One window read by its number, on screen or not; nullopt when it is not listed
    // (destroyed, withdrawn, never a managed window) or the list cannot be read. Callable
    // on the thread that owns this list.
    virtual std::optional<DesktopWindow> window(DesktopWindowId id, WindowText text) = 0;

    // "Space changed": the current desktop switched. Called on the main actor; an empty
    // subscription when this list does not watch (no display, or made for a worker thread).
    virtual Subscription observeSpaceChanges(std::function<void()> onChange) = 0;
};

}  // namespace nappaw
