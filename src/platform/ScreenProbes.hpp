#pragma once
// What the idle monitor asks the desktop on every tick besides the idle time: which
// windows lie over the pet's screen (to tell another application's full-screen window),
// whether that screen is mirrored, and the signals of the displays going to sleep and the
// session being locked. The answers are raw readings; the rules that turn them into
// "full screen" and "shared" live with the monitor, so they run on fixed readings in tests.
//
// Expectations of the Linux backend:
// - screens(): the desktop's screens as the panel's ScreenList reports them (RandR
//   outputs), in its order; the first one is the fallback target.
// - displayBounds(): the RandR output's rectangle in desktop coordinates; nullopt when the
//   output is unknown.
// - topInset(): 0 (no screen here keeps a band free for a camera housing).
// - ownPID(): getpid(). frontmostPID(): _NET_WM_PID of the window named by the root's
//   _NET_ACTIVE_WINDOW; nullopt when there is none or it does not say.
// - windowsFrontToBack(): the EWMH window list (the same list and layers as WindowList,
//   on-screen only, desktop elements left out), frontmost first. A window whose _NET_WM_PID
//   is missing has no ownerPID; a window without _NET_WM_WINDOW_OPACITY has no alpha.
//   nullopt when the list cannot be read (no EWMH window manager, no display).
// - isDisplayMirrored(): the output shares its CRTC's origin and mode with another active
//   output (RandR mirroring). Screen-sharing agents are not looked for.
// - observeSessionEvents(): displaysSlept / displaysWoke from logind's PrepareForSleep
//   (true / false); screenLocked / screenUnlocked from org.freedesktop.ScreenSaver's
//   ActiveChanged on the session bus and logind's Lock / Unlock of this session;
//   sessionResignedActive / sessionBecameActive when logind's Active property of this
//   session turns false / true. Delivered on the main actor. A missing service sends
//   nothing (never locked, never asleep). The X screen saver itself is read with the idle
//   time (SystemIdle).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "platform/ScreenList.hpp"

namespace nappaw {

// One entry of the window list as read; any reading can be missing.
struct ProbeWindow {
    std::optional<std::int32_t> ownerPID;
    std::optional<std::string> ownerName;
    // Stacking level as in window_layer (0 ordinary, above 0 floating, panels, pop-ups).
    std::optional<int> layer;
    std::optional<Rect> bounds;  // desktop coordinates, origin top-left, y down
    std::optional<double> alpha;  // 0...1
    friend bool operator==(const ProbeWindow&, const ProbeWindow&) = default;
};

enum class ScreenSessionEvent {
    displaysSlept,
    displaysWoke,
    sessionResignedActive,
    sessionBecameActive,
    screenLocked,
    screenUnlocked,
};

class ScreenProbes {
public:
    virtual ~ScreenProbes() = default;

    virtual std::vector<DesktopScreen> screens() = 0;
    virtual std::optional<Rect> displayBounds(std::uint32_t displayID) = 0;
    virtual double topInset(const DesktopScreen& screen) = 0;

    virtual std::int32_t ownPID() const = 0;
    virtual std::optional<std::int32_t> frontmostPID() = 0;
    // Front to back; nullopt when the list cannot be read.
    virtual std::optional<std::vector<ProbeWindow>> windowsFrontToBack() = 0;

    virtual bool isDisplayMirrored(std::uint32_t displayID) = 0;

    // The callback runs on the main actor until the subscription goes.
    virtual Subscription observeSessionEvents(std::function<void(ScreenSessionEvent)> onEvent) = 0;
};

}  // namespace nappaw
