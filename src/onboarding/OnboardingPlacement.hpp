#pragma once
// Where the onboarding window goes and how large its content is, from the visible area of
// a screen (the screen without panels and docks). Desktop coordinates, y growing downward.
#include "base/Geometry.hpp"

namespace nappaw {

// The visible frame used when the desktop reports no screen at all.
inline constexpr Rect kOnboardingFallbackVisibleFrame{0, 0, 1440, 900};
// The margin both callers keep from the visible frame's edges.
inline constexpr double kOnboardingWindowMargin = 16;

// The top-left corner of a window frame of `size` in `visibleFrame`: centred horizontally,
// its centre 54 % of the visible height below the top edge, kept `margin` inside every
// edge where it fits. Where the margins do not fit but the window does, it is centred
// without them; a window wider than the frame stays centred and overhangs both sides, one
// taller than the frame is aligned to the top edge and overhangs at the bottom. A
// negative margin, or one that is not a number, counts as 0.
Point onboardingWindowOrigin(Size size, const Rect& visibleFrame, double margin);

// The window's content size for a visible frame: 64 pt less than the frame each way,
// rounded, at most 780 × 680 and at least 620 × 560.
Size onboardingContentSize(const Rect& visibleFrame);

}  // namespace nappaw
