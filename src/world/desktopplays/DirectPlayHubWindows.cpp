// The window queries every desktop play shares: other applications' windows on the pet's
// screen, the window manager's frame around one, the windows in front of one; the
// Accessibility scanner the plays read windows and the desktop with; and the desktop the
// follow-window play watches.
#include <memory>
#include <optional>
#include <vector>

#include "desktopplay/DirectPlayWindowQueries.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "platform/InputActivitySource.hpp"
#include "platform/ScreenProbes.hpp"
#include "platform/WindowList.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/UiStepping.hpp"

namespace nappaw {

// The window list, probes and input source are kept as plain pointers, so they must outlive their
// use here. Only the input may be null.
void DirectPlayHub::attachDirectPlayDesktop(WindowList& windows, ScreenProbes& probes, InputActivitySource* input) {
    directPlayWindows_ = &windows;
    directPlayProbes_ = &probes;
    directPlayInput_ = input;
    // Attaching again replaces the held subscription; with no input an empty one takes its place.
    directPlayInputListening_ = input ? input->listen() : Subscription{};
}

void DirectPlayHub::attachDesktopScanner(MacAXDesktopScanner& scanner) {
    desktopScanner_ = &scanner;
    // The closure holds this scanner's pointer rather than the hub, so it keeps calling the same
    // scanner until another attach installs a new closure.
    MacAXDesktopScanner* attached = &scanner;
    hub_.uiSteppingFamily().setUiSurfaceScan([attached](std::int32_t ownerPID, Rect windowQuartzRect,
                                                        EdgeInsets frameExtents, PlaygroundQuartzSpace space,
                                                        std::function<void(MacDirectWindowUiScan)> done) {
        // The frame extents move to the last argument here, after the callback.
        attached->scanWindowUiSurfaces(ownerPID, windowQuartzRect, space, std::move(done), frameExtents);
    });
}

// An empty result is ambiguous: nothing attached, an unreadable window list and no matching window
// all look alike to the caller.
std::vector<DirectPlayWindowTarget> DirectPlayHub::visibleWindows(bool includeScreenSized) const {
    std::vector<DirectPlayWindowTarget> out;
    if (!directPlayWindows_ || !directPlayProbes_) return out;
    WindowListOptions options;
    options.text = WindowText::skip;
    const auto windows = directPlayWindows_->windows(options);
    if (!windows) return out;
    const PlaygroundQuartzSpace space = hub_.quartzSpace();
    const DirectPlayScreenFrames frames{.quartzFullFrame = space.quartzFullFrame,
                                        .quartzVisibleFrame = space.quartzVisibleFrame};
    const auto records = otherAppWindowsOnScreen(
        *windows, frames, directPlayProbes_->ownPID(),
        includeScreenSized ? ScreenSizedWindows::include : ScreenSizedWindows::leaveOut);
    out.reserve(records.size());
    for (const DirectPlayWindowRecord& r : records) {
        out.push_back({.ownerPID = r.ownerPID,
                       .windowID = r.windowID,
                       .screenRect = r.quartzRect,
                       .playgroundRect = r.playgroundRect});
    }
    return out;
}

// Zero extents also stand for an unknown window or no attached window list.
EdgeInsets DirectPlayHub::windowFrameExtents(std::uint32_t windowID) const {
    if (!directPlayWindows_) return {};
    const auto window = directPlayWindows_->window(windowID, WindowText::skip);
    return window ? window->frameExtents : EdgeInsets{};
}

// Relies on visibleWindows listing front to back. With windows 7, 9, 12 in that order, asking for
// 9 gives the rectangle of 7, asking for 7 gives an empty list, and asking for 5 gives nullopt.
std::optional<std::vector<MacUiExclusionRect>> DirectPlayHub::occludersAbove(std::uint32_t windowID) const {
    std::vector<MacUiExclusionRect> inFront;
    // Screen-sized windows are included because they too can cover the window asked about.
    for (const DirectPlayWindowTarget& window : visibleWindows(true)) {
        if (window.windowID == windowID) return inFront;
        const Rect& r = window.playgroundRect;
        inFront.push_back({.left = r.minX(), .top = r.minY(), .right = r.maxX(), .bottom = r.maxY()});
    }
    // Rectangles gathered so far are dropped: without finding the window, nothing tells which of
    // them lie in front of it.
    return std::nullopt;
}

}  // namespace nappaw
