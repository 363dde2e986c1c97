#pragma once
// The measures of the paper kit's controls and surfaces (points = logical pixels) and the few
// rules behind them, kept apart from the widgets so they can be checked without drawing.
#include <functional>
#include <string>
#include <string_view>

#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"

namespace nappaw {

// A horizontal and a vertical scale factor.
struct PaperScale {
    double x = 1;
    double y = 1;
    friend constexpr bool operator==(const PaperScale&, const PaperScale&) = default;
};

namespace PaperPress {
// A pressed control squashes wider and shorter, its bottom edge staying in place.
inline constexpr PaperScale kPressedScale{1.06, 0.9};
// The squash a control should spring toward.
constexpr PaperScale targetScale(bool pressed, bool reduceMotion) {
    return pressed && !reduceMotion ? kPressedScale : PaperScale{1, 1};
}
}  // namespace PaperPress

namespace PaperDisabled {
// A control that cannot be used now is drawn whole at this opacity (the den's other
// disabled buttons use the same), takes no press and shows no pointing hand.
inline constexpr double kOpacity = 0.45;
}  // namespace PaperDisabled

namespace PaperSwitchMetrics {
inline constexpr double kTrackWidth = 42;
inline constexpr double kTrackHeight = 24;
inline constexpr double kKnobSide = 18;
inline constexpr double kKnobInset = 3;
inline constexpr double kMinFrameWidth = 44;
inline constexpr double kMinFrameHeight = 34;
// The knob's left edge inside the track for a travel share 0 (off) … 1 (on).
constexpr double knobX(double share) { return kKnobInset + share * (kTrackWidth - kKnobSide - 2 * kKnobInset); }
}  // namespace PaperSwitchMetrics

namespace PaperInkButtonMetrics {
inline constexpr double kSpacing = 8;
inline constexpr double kPaddingH = 20;
inline constexpr double kPaddingV = 6;
inline constexpr double kMinHeight = 48;
inline constexpr int kMaxLines = 2;
inline constexpr double kMinTextScale = 0.8;
}  // namespace PaperInkButtonMetrics

namespace PaperTextButtonMetrics {
inline constexpr double kMinHeight = 44;
inline constexpr int kMaxLines = 2;
inline constexpr double kMinTextScale = 0.85;
}  // namespace PaperTextButtonMetrics

namespace PaperRoundButtonMetrics {
inline constexpr double kSide = 44;
}  // namespace PaperRoundButtonMetrics

namespace PaperCalmRowMetrics {
inline constexpr double kSpacing = 14;
inline constexpr double kIconWidth = 28;
inline constexpr double kTitleSpacing = 3;
inline constexpr double kPaddingV = 10;
inline constexpr double kMinHeight = 48;
inline constexpr double kDividerHeight = 1.5;
}  // namespace PaperCalmRowMetrics

namespace PaperSlipMetrics {
inline constexpr double kSpacing = 10;
inline constexpr double kMaxTextWidth = 236;
inline constexpr double kPaddingH = 16;
inline constexpr double kPaddingV = 12;
inline constexpr double kCornerRadius = 22;
inline constexpr double kCloseDisc = 24;
inline constexpr double kCloseHitSide = 44;
// A sleepy line: 16 px, medium, rounded, ink at 84 %.
inline constexpr PaperFontSpec kSleepyFont{16, PaperFontWeight::medium, PaperFontDesign::rounded, false, 0};
inline constexpr double kSleepyInkOpacity = 0.84;
}  // namespace PaperSlipMetrics

namespace PaperPhotoWindowMetrics {
inline constexpr double kMaxCornerRadius = 40;
inline constexpr double kPetShare = 0.78;
// Up to 80 points a circle, larger a rounded square of radius 40.
constexpr double cornerRadius(double side) { return side * 0.5 < kMaxCornerRadius ? side * 0.5 : kMaxCornerRadius; }
constexpr double petSide(double side) { return kPetShare * side; }
}  // namespace PaperPhotoWindowMetrics

namespace PaperHeroNumberMetrics {
// The design size scaled metrics are relative to. The desktop has no text size setting, so
// the scaled size always reads this and a hero number draws at its base size.
inline constexpr double kScaledMetricBase = 46;
inline constexpr double kMaxGrowth = 1.2;
inline constexpr double kSpacing = 8;
inline constexpr double kRowSpacing = 4;
inline constexpr double kTrackingPx = -1.2;
inline constexpr double kMinValueScale = 0.75;
inline constexpr double kSideSpacing = 1;
inline constexpr double kSideBottomPadding = 3;
// min(1.2 × base, scaled × base / 46): larger text sizes grow it by at most a fifth.
constexpr double numberPointSize(double baseSize, double scaledSize = kScaledMetricBase) {
    const double scaled = scaledSize * baseSize / kScaledMetricBase;
    const double cap = kMaxGrowth * baseSize;
    return scaled < cap ? scaled : cap;
}
constexpr PaperFontSpec valueFont(double pointSize) {
    return {pointSize, PaperFontWeight::black, PaperFontDesign::rounded, true, kTrackingPx};
}
constexpr PaperFontSpec denominatorFont(double pointSize) {
    return {pointSize / 2, PaperFontWeight::black, PaperFontDesign::rounded, true, 0};
}
}  // namespace PaperHeroNumberMetrics

// The largest text scale, from 1 down to minScale, at which `lineCount(scale)` fits in
// maxLines; minScale when none does (the text then truncates at that size). Tries steps of
// stepShare of the full size, so a caller measures a handful of times at most.
double paperFittingTextScale(const std::function<int(double scale)>& lineCount, int maxLines, double minScale,
                             double stepShare = 0.025);

// The spoken name of a slip: "<speaker> 说：<text>" through the localized pattern. Both are
// put in as they stand, whatever they contain.
std::string paperSlipAccessibleName(std::string_view speaker, std::string_view text);
// The spoken name of a photo window and of a slip's close button.
std::string paperPhotoWindowAccessibleName();
std::string paperSlipCloseAccessibleName();

}  // namespace nappaw
