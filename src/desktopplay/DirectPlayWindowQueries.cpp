/*
 * Filters a bottom-to-top window list down to the windows a play can use and reverses it, so the
 * first record is the frontmost. One per-window test decides for both queries; the front-window
 * query runs the list query with screen-sized windows let in and takes the first record of the
 * wanted process. Nothing is kept between calls, so the records are only as fresh as the list
 * passed in.
 */
#include "desktopplay/DirectPlayWindowQueries.hpp"

#include <cmath>
#include <ranges>

namespace nappaw {

namespace {

namespace limits = direct_play_windows;

bool finiteRect(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

// Origin and size are compared, not the far edges: an origin 0.5 pt off with a width 0.5 pt off
// still matches, though the right edge is then 1 pt away.
bool sameFrame(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) <= limits::kSameFrameTolerancePt &&
           std::abs(a.minY() - b.minY()) <= limits::kSameFrameTolerancePt &&
           std::abs(a.width() - b.width()) <= limits::kSameFrameTolerancePt &&
           std::abs(a.height() - b.height()) <= limits::kSameFrameTolerancePt;
}

bool counts(const DesktopWindow& w, const DirectPlayScreenFrames& screen, std::int32_t ownPID,
            ScreenSizedWindows screenSized) {
    if (w.layer != window_layer::kNormal) return false;
    if (w.ownerPID <= 0 || w.ownerPID == ownPID) return false;
    // A window that sets no opacity is opaque; one that does must be more than a ghost.
    if (w.hasAlpha && !(w.alpha > limits::kLeastVisibleAlpha)) return false;
    if (!w.isOnscreen) return false;
    if (w.id == 0) return false;
    const Rect& r = w.bounds;
    const bool bigEnough = r.width() >= limits::kLeastWindowWidthPt && r.height() >= limits::kLeastWindowHeightPt;
    // An infinite width would pass the size test and a NaN origin would go unseen by it, so
    // finiteness is tested separately before the overlap is taken.
    if (!finiteRect(r) || !bigEnough) return false;
    // Measured against the full frame, not the visible one. A large window with just 70 pt of its
    // width on the screen is dropped; with 80 pt it stays, if 60 pt of height overlap too.
    const Rect overlap = r.intersection(screen.quartzFullFrame);
    if (overlap.isEmpty() || overlap.width() < limits::kLeastOverlapWidthPt ||
        overlap.height() < limits::kLeastOverlapHeightPt) {
        return false;
    }
    if (screenSized == ScreenSizedWindows::leaveOut && sameFrame(r, screen.quartzFullFrame)) return false;
    return true;
}

}  // namespace

std::vector<DirectPlayWindowRecord> otherAppWindowsOnScreen(std::span<const DesktopWindow> windowsBottomToTop,
                                                            const DirectPlayScreenFrames& screen, std::int32_t ownPID,
                                                            ScreenSizedWindows screenSized) {
    std::vector<DirectPlayWindowRecord> records;
    const Point visibleOrigin = screen.quartzVisibleFrame.origin;
    for (const DesktopWindow& w : windowsBottomToTop | std::views::reverse) {
        if (!counts(w, screen, ownPID, screenSized)) continue;
        // With the visible frame at (0, 25), a window at (100, 125) gets the playground origin
        // (100, 100). Windows starting left of or above the visible frame get negative
        // coordinates; nothing is clipped.
        records.push_back({w.ownerPID, w.id, w.bounds, w.bounds.offsetBy(-visibleOrigin.x, -visibleOrigin.y)});
    }
    return records;
}

std::optional<DirectPlayWindowRecord> frontWindowRecord(std::span<const DesktopWindow> windowsBottomToTop,
                                                        const DirectPlayScreenFrames& screen,
                                                        std::optional<std::int32_t> frontPID, std::int32_t ownPID) {
    if (!frontPID || *frontPID == ownPID) return std::nullopt;
    for (const DirectPlayWindowRecord& record :
         otherAppWindowsOnScreen(windowsBottomToTop, screen, ownPID, ScreenSizedWindows::include)) {
        if (record.ownerPID == *frontPID) return record;
    }
    return std::nullopt;
}

}  // namespace nappaw
