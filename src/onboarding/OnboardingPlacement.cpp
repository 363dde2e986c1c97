/*
 * Works out, by arithmetic alone, a window's top-left corner and content size from a screen's
 * usable rectangle. Each axis is settled on its own: inside the margins, else inside the bare
 * frame, else by a rule for oversized windows.
 */
#include "onboarding/OnboardingPlacement.hpp"

#include <cmath>

namespace nappaw {

namespace {

// v ≤ a gives a, then anything above b gives b (b wins when the range is empty).
double clampLowFirst(double v, double a, double b) {
    double r = v <= a ? a : v;
    if (r > b) r = b;
    return r;
}

}  // namespace

Point onboardingWindowOrigin(Size size, const Rect& frame, double margin) {
    const double m = margin >= 0 ? margin : 0;  // NaN fails the test too
    const double w = size.width;
    const double h = size.height;

    double x = 0;
    {
        const double cx = std::round(frame.midX() - w / 2);
        const double lo = frame.minX() + m;
        const double hi = frame.maxX() - m - w;
        if (hi >= lo) {
            x = clampLowFirst(cx, lo, hi);
        } else if (frame.width() >= w) {
            x = clampLowFirst(cx, frame.minX(), frame.maxX() - w);
        } else {
            x = cx;
        }
    }

    double y = 0;
    {
        const double lo = frame.minY() + m;
        const double hi = frame.maxY() - m - h;
        if (hi >= lo) {
            // With a frame from 0 to 900, a height of 680 and a margin of 16, cy is 486 - 340 =
            // 146, which lies within 16 to 204 and stays.
            const double cy = std::round(frame.minY() + 0.54 * frame.height() - h / 2);
            y = clampLowFirst(cy, lo, hi);
        } else if (frame.height() >= h) {
            y = clampLowFirst(std::round(frame.midY() - h / 2), frame.minY(), frame.maxY() - h);
        } else {
            y = frame.minY();  // top edges aligned, the overhang goes below
        }
    }
    return {x, y};
}

Size onboardingContentSize(const Rect& visibleFrame) {
    const double w = visibleFrame.width() - 64;
    const double h = visibleFrame.height() - 64;
    // The minimum beats the frame: a 600 wide frame leaves 536, so the width becomes 620 and
    // overhangs.
    const double width = w >= 620 ? std::round(std::min(w, 780.0)) : 620;
    const double height = h >= 560 ? std::round(std::min(h, 680.0)) : 560;
    return {width, height};
}

}  // namespace nappaw
