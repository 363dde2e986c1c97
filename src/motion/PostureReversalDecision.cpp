/*
 * Picks how an interrupted transition ends by testing the playhead against the clip's active
 * range, in an order that matters: the start edge, then reversal, then the end edge.
 */
#include "motion/PostureReversalDecision.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw::SeamlessMotionDirector {

PostureReversalDecision decideReversal(const SeamlessClipTiming& timing, bool canReverse,
                                       ReversalUrgency urgency, double currentFrame) {
    constexpr double kEdgeFrames = 1.5;
    if (urgency == ReversalUrgency::immediate) return PostureReversalDecision::immediate();

    const int start = timing.activeStart;
    // Raising end to start keeps the clamp bounds ordered, which std::clamp requires.
    const int end = std::max(timing.activeEnd, timing.activeStart);
    // NaN would pass through the clamp and fail the comparisons below, so it counts as the end.
    const double playhead = std::isnan(currentFrame)
                                ? static_cast<double>(end)
                                : std::clamp(currentFrame, static_cast<double>(start), static_cast<double>(end));

    // With a range starting at 10, playheads up to 11.5 switch at once.
    if (playhead - start <= kEdgeFrames) return PostureReversalDecision::immediate();
    const double progress = end > start ? (playhead - start) / static_cast<double>(end - start) : playhead - start;
    if (canReverse && progress <= SeamlessMotionConfig::reversalProgressLimit) {
        return PostureReversalDecision::reverseToOrigin(start, SeamlessMotionConfig::interruptRate);
    }
    if (end - playhead <= kEdgeFrames) return PostureReversalDecision::immediate();
    return PostureReversalDecision::finishForward(end, SeamlessMotionConfig::interruptRate);
}

}  // namespace nappaw::SeamlessMotionDirector
