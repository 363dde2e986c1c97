#pragma once
// Turns the text fragments a page scan finds into line rectangles: fragments on one row
// that lie closer than the merge gap become one line.
#include <vector>

#include "webplay/WebPageModel.hpp"

namespace nappaw::WebTextLineMerger {

// The gap factor the page scanner uses.
inline constexpr double kScannerGapBodies = 0.3;

// Keeps valid `textLine` fragments at least 12 wide and 8 high, groups them into rows and
// joins neighbours of a row whose gap is at most max(gapBodies x max(petSize, 40), 12).
// Returns the lines in reading order.
std::vector<WebElementRect> mergeLines(const std::vector<WebElementRect>& fragments, double petSize,
                                       double gapBodies);

}  // namespace nappaw::WebTextLineMerger
