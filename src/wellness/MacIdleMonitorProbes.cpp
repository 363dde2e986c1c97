// Whether another application's full-screen window covers the pet's screen, and whether
// that screen is mirrored, from the raw readings of the screen probes.
#include <algorithm>
#include <cmath>

#include "platform/ScreenProbes.hpp"
#include "wellness/MacIdleMonitor.hpp"

namespace nappaw {

namespace {

bool probeRectIsFinite(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

bool withinTolerance(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

}  // namespace

Rect MacIdleMonitor::displayBounds(const DesktopScreen& screen) {
    if (screen.displayID && services_.probes) {
        if (const auto bounds = services_.probes->displayBounds(*screen.displayID)) {
            if (bounds->width() > 0 && bounds->height() > 0) return *bounds;
        }
    }
    // The screen's frame is already in desktop coordinates (origin top-left, y down).
    return screen.frame;
}

bool MacIdleMonitor::windowCoversScreen(const Rect& window, const Rect& screenBounds, double topInset) {
    const bool sides = withinTolerance(window.minX(), screenBounds.minX(), kEdgeTolerancePt) &&
                       withinTolerance(window.width(), screenBounds.width(), kEdgeTolerancePt);
    const bool bottom = withinTolerance(window.maxY(), screenBounds.maxY(), kEdgeTolerancePt);
    // A full-screen window may leave a band at the top free (a camera housing).
    const bool belowInset =
        topInset > 0 && withinTolerance(window.minY(), screenBounds.minY() + topInset, kTopInsetTolerancePt);
    const bool top = withinTolerance(window.minY(), screenBounds.minY(), kEdgeTolerancePt) || belowInset;
    return sides && bottom && top;
}

bool MacIdleMonitor::isFrontAppFullscreen(const std::optional<DesktopScreen>& screen) {
    if (!screen || !services_.probes) return false;
    ScreenProbes& probes = *services_.probes;
    const Rect bounds = displayBounds(*screen);
    const double rawInset = probes.topInset(*screen);
    const double inset = std::isfinite(rawInset) ? std::max(rawInset, 0.0) : 0.0;
    const std::int32_t own = probes.ownPID();
    const std::int32_t front = probes.frontmostPID().value_or(0);
    const auto windows = probes.windowsFrontToBack();
    if (!windows) return false;
    for (const ProbeWindow& w : *windows) {
        if (!w.ownerPID || *w.ownerPID == own || !w.layer || !w.bounds || !probeRectIsFinite(*w.bounds)) continue;
        if (w.alpha && !(*w.alpha > kInvisibleAlpha)) continue;
        const Rect& rect = *w.bounds;
        if (rect.width() < kSmallestWindowPt || rect.height() < kSmallestWindowPt) continue;
        const Rect overlap = rect.intersection(bounds);
        if (overlap.isEmpty()) continue;
        if (overlap.width() < kOverlapFraction * std::min(bounds.width(), rect.width())) continue;
        if (overlap.height() < kOverlapFraction * std::min(bounds.height(), rect.height())) continue;
        if (*w.layer < 0) continue;
        // The first ordinary window over the screen decides.
        if (*w.layer == 0) return windowCoversScreen(rect, bounds, inset);
        // Above the ordinary windows only the frontmost application's own count.
        if (front != 0 && *w.ownerPID == front && windowCoversScreen(rect, bounds, inset)) return true;
    }
    return false;
}

bool MacIdleMonitor::isScreenSharingActive(const std::optional<DesktopScreen>& screen) {
    if (!screen || !screen->displayID || !services_.probes) return false;
    return services_.probes->isDisplayMirrored(*screen->displayID);
}

}  // namespace nappaw
