#include "windows/InPlaceWindowShrink.hpp"

namespace nappaw {

namespace {
constexpr double kShrinkGrowthTolerancePt = 2;  // frame rounding of the window manager
constexpr double kShrinkMinShrinkPt = 4;
constexpr double kShrinkMinWidthPt = 260;       // smaller than this reads as a collapse
constexpr double kShrinkMinHeightPt = 160;
constexpr double kShrinkStayInsidePt = 8;       // the shrunk window stays where the old one was
}  // namespace

bool isInPlaceWindowShrink(bool userDragging, const Rect& from, const Rect& to) {
    if (userDragging) return false;
    const double dw = to.width() - from.width();
    const double dh = to.height() - from.height();
    if (!(dw <= kShrinkGrowthTolerancePt && dh <= kShrinkGrowthTolerancePt)) return false;
    if (!(dw <= -kShrinkMinShrinkPt || dh <= -kShrinkMinShrinkPt)) return false;
    if (!(to.width() >= kShrinkMinWidthPt && to.height() >= kShrinkMinHeightPt)) return false;
    const Rect widened = from.insetBy(-kShrinkStayInsidePt, -kShrinkStayInsidePt);
    return to.minX() >= widened.minX() && to.minY() >= widened.minY() && to.maxX() <= widened.maxX() &&
           to.maxY() <= widened.maxY();
}

}  // namespace nappaw
