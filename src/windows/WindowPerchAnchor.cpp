#include "windows/WindowPerchAnchor.hpp"

#include <algorithm>

namespace nappaw {

namespace {
// Left of this the title bar's own buttons sit; the pet keeps clear of them.
double anchorLeftMargin(double petSizePt) { return 0.6 * petSizePt + 92; }
constexpr double kAnchorRightMarginPt = 48;        // room for the pet's body before the right end
constexpr double kAnchorNarrowRightMarginPt = 24;  // a narrow window leaves less room
constexpr double kAnchorMinCanvasPt = 100;
constexpr double kAnchorMinWindowWidthPt = 220;
constexpr double kAnchorMinWindowHeightPt = 120;
constexpr double kAnchorMinTopPt = 18;      // below the top screen edge: room for the ears
constexpr double kAnchorBottomRoomPt = 28;  // a top lower than this is the floor's business
constexpr double kAnchorEdgeInsetBodies = 0.46;   // half the body stays on the canvas
constexpr double kAnchorStandLiftBodies = 0.44;   // body centre above the feet
}  // namespace

void WindowPerchAnchor::clampAnchorOffset(double petSizePt) {
    const double margin = anchorLeftMargin(petSizePt);
    const double width = windowRect.width();
    if (width >= margin + kAnchorRightMarginPt) {
        anchorOffsetX = std::min(std::max(margin, anchorOffsetX), width - kAnchorRightMarginPt);
    } else {
        const double preferred = std::max(std::min(width - kAnchorNarrowRightMarginPt, margin), width * 0.5);
        anchorOffsetX = std::min(std::max(preferred, 0.0), std::max(width, 0.0));
    }
}

bool WindowPerchAnchor::isUsable(double petSizePt, double spaceWidth, double spaceHeight) const {
    if (!(spaceWidth > kAnchorMinCanvasPt && spaceHeight > kAnchorMinCanvasPt)) return false;
    if (!(windowRect.width() >= kAnchorMinWindowWidthPt && windowRect.height() >= kAnchorMinWindowHeightPt)) {
        return false;
    }
    const double petX = windowRect.minX() + anchorOffsetX;
    const double inset = kAnchorEdgeInsetBodies * petSizePt;
    if (!(petX >= inset && petX <= spaceWidth - inset)) return false;
    const double top = windowRect.minY();
    return top >= kAnchorMinTopPt && top <= spaceHeight - kAnchorBottomRoomPt;
}

Point WindowPerchAnchor::petStandPoint(double petSizePt, double spaceWidth) const {
    const double inset = kAnchorEdgeInsetBodies * petSizePt;
    const double x = std::clamp(windowRect.minX() + anchorOffsetX, inset, std::max(inset, spaceWidth - inset));
    return {x, windowRect.minY() - kAnchorStandLiftBodies * petSizePt};
}

}  // namespace nappaw
