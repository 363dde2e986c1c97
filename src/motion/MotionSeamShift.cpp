/*
 * Converts a clip's end shift from clip pixels to points and applies shifts to the pet's position;
 * shiftOnSupport works out the permitted range and leaves the clamping to clampedShift.
 */
#include "motion/MotionSeamShift.hpp"

#include <algorithm>

namespace nappaw::MotionSeamShift {

double transitionShift(std::optional<double> endShiftClipPixels, bool mirrored, double pointsPerClipPixel) {
    if (!endShiftClipPixels || *endShiftClipPixels == 0) return 0;
    const double shift = *endShiftClipPixels * pointsPerClipPixel;
    return mirrored ? -shift : shift;
}

double clampedShift(double position, double shift, PositionRange range) {
    if (shift == 0) return position;
    const double midpoint = (range.low + range.high) / 2;
    const double target = position + shift;
    if (shift > 0) {
        // An inverted range has no usable end, so its midpoint becomes the limit for either
        // direction.
        const double cap = range.low <= range.high ? range.high : midpoint;
        // The inner max holds a pet already past the cap: at 110 with cap 100, a shift of 5 leaves
        // it at 110.
        return std::min(target, std::max(cap, position));
    }
    const double floor = range.low <= range.high ? range.low : midpoint;
    return std::max(target, std::min(floor, position));
}

double shiftOnSupport(double position, double shift, double petSize, double supportWidth,
                      std::optional<PositionRange> allowed) {
    constexpr double kNarrowSupportPt = 100;
    if (shift == 0) return position;
    if (supportWidth <= kNarrowSupportPt) return position + shift;
    const double margin = edgeMarginFactor * petSize;
    PositionRange range{margin, std::max(supportWidth - margin, margin)};
    if (allowed) {
        const PositionRange narrowed{std::max(margin, allowed->low), std::min(range.high, allowed->high)};
        // An allowed range that misses the support is ignored.
        if (narrowed.high >= narrowed.low) range = narrowed;
    }
    return clampedShift(position, shift, range);
}

}  // namespace nappaw::MotionSeamShift
