/*
 * Tests a point against lists of windows, filter by filter, and answers true at the first window
 * that passes them and contains the point. anyContains looks for ordinary application windows and
 * skips desktop owners by name, whatever the window's size. anyCovers accepts any layer and skips
 * a desktop owner's window only when it is untitled and nearly fills the screen.
 */
#include "world/MacWindowOcclusion.hpp"

#include <set>
#include <string_view>

namespace nappaw {

namespace {

const std::set<std::string_view>& ignoredBehindOwners() {
    static const std::set<std::string_view> owners = {
        "Wallpaper",           "Dock",    "Window Server",  "WindowManager",    "Control Center",
        "Notification Center", "Spotlight", "SystemUIServer", "UniversalControl", "Universal Control"};
    return owners;
}

const std::set<std::string_view>& backdropOwners() {
    static const std::set<std::string_view> owners = {"Dock", "Window Server", "WindowManager", "UniversalControl",
                                                      "Universal Control"};
    return owners;
}

}  // namespace

bool MacBehindWindow::anyContains(Point point, const std::vector<MacBehindWindow>& windows, std::int32_t ownPID) {
    for (const auto& w : windows) {
        // The negated comparison also skips a NaN alpha; exactly kMinAlpha still counts here,
        // unlike in anyCovers.
        if (w.ownerPID == ownPID || w.layer != 0 || !w.isOnscreen || !(w.alpha >= kMinAlpha)) continue;
        if (!(w.bounds.width() >= kMinSidePt && w.bounds.height() >= kMinSidePt)) continue;
        if (ignoredBehindOwners().contains(w.ownerName)) continue;
        if (w.bounds.contains(point)) return true;
    }
    return false;
}

bool MacHoverOcclusionWindow::anyCovers(Point point, const std::vector<MacHoverOcclusionWindow>& windows,
                                        Size screenSize) {
    for (const auto& w : windows) {
        if (!w.isOnscreen || !(w.alpha > kMinAlpha)) continue;
        if (!(w.bounds.width() >= kMinSidePt && w.bounds.height() >= kMinSidePt)) continue;
        // On a 1440 × 900 screen an untitled Dock window of 1400 × 850 is a backdrop, while one of
        // 1400 × 80 can cover the point. Without the checks for a positive screen size, a zero
        // size would turn every untitled window of these owners into a backdrop.
        const bool backdrop = backdropOwners().contains(w.ownerName) && screenSize.width > 0 &&
                              screenSize.height > 0 && w.bounds.width() >= kScreenCoverFraction * screenSize.width &&
                              w.bounds.height() >= kScreenCoverFraction * screenSize.height && w.windowName.empty();
        if (backdrop) continue;
        if (w.bounds.contains(point)) return true;
    }
    return false;
}

}  // namespace nappaw
