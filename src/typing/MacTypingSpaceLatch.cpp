#include "typing/MacTypingSpaceLatch.hpp"

#include <cmath>

namespace nappaw {

namespace {

// A report this much before the desktop change was recorded still belongs to it (the two
// arrive on different paths).
constexpr double kEarlyReportSeconds = 0.05;
// A desktop change is trusted only this long once a window is seen in front again.
constexpr double kPendingSwitchTrustSeconds = 0.15;

}  // namespace

void MacTypingSpaceLatch::clear() {
    isLatchedOffSpace = false;
    latchedWindowID.reset();
}

MacTypingSpaceLatch::MinimizedDisposition MacTypingSpaceLatch::disposition(std::uint32_t windowID, double now) {
    if (isLatchedOffSpace && latchedWindowID && *latchedWindowID == windowID) {
        return MinimizedDisposition::latchedOffSpace;
    }
    if (std::isfinite(pendingSpaceSwitchAt)) {
        const double since = now - pendingSpaceSwitchAt;
        if (since >= -kEarlyReportSeconds && since <= spaceSwitchGraceSeconds) {
            isLatchedOffSpace = true;
            latchedWindowID = windowID;
            return MinimizedDisposition::latchedOffSpace;
        }
    }
    return MinimizedDisposition::genuineMinimize;
}

void MacTypingSpaceLatch::windowBecameFront(std::uint32_t windowID, double now) {
    if (isLatchedOffSpace && (!latchedWindowID || *latchedWindowID == windowID)) {
        clear();
        pendingSpaceSwitchAt = -std::numeric_limits<double>::infinity();
        return;
    }
    if (std::isfinite(pendingSpaceSwitchAt) && now - pendingSpaceSwitchAt >= kPendingSwitchTrustSeconds) {
        pendingSpaceSwitchAt = -std::numeric_limits<double>::infinity();
    }
}

void MacTypingSpaceLatch::release(std::uint32_t windowID) {
    if (!latchedWindowID || *latchedWindowID == windowID) clear();
}

}  // namespace nappaw
