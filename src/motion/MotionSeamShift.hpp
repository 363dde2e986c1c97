#pragma once
// Horizontal shifts of the pet at clip seams: the end shift of a transition clip, and
// keeping a shifted pet on its support.
#include <optional>

namespace nappaw {

struct PositionRange {
    double low = 0;
    double high = 0;
};

namespace MotionSeamShift {

// Margin between the pet's centre and the end of its support, in pet sizes.
inline constexpr double edgeMarginFactor = 0.48;

// The clip's end shift in points (negated when mirrored); 0 without one.
double transitionShift(std::optional<double> endShiftClipPixels, bool mirrored, double pointsPerClipPixel);
// position + shift, never pushed further out of the range than it already is.
double clampedShift(double position, double shift, PositionRange range);
// position + shift kept on a support of the given width (narrow supports are not clamped),
// optionally narrowed to an allowed range.
double shiftOnSupport(double position, double shift, double petSize, double supportWidth,
                      std::optional<PositionRange> allowed = std::nullopt);

}  // namespace MotionSeamShift

}  // namespace nappaw
