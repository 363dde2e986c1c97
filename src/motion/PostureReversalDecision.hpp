#pragma once
// Whether a posture transition that is interrupted plays back to where it started,
// plays on to its end, or switches at once.
#include <cstdint>

#include "motion/SeamlessMotionDirector.hpp"

namespace nappaw {

struct PostureReversalDecision {
    enum class Kind : std::uint8_t {
        reverseToOrigin,  // frame = targetFrame, rate
        finishForward,    // frame = targetFrame, rate
        immediate,
    };

    Kind kind = Kind::immediate;
    int frame = 0;    // the payload frame; 0 for `immediate`
    double rate = 0;  // the payload rate; 0 for `immediate`

    int targetFrame() const { return frame; }

    static constexpr PostureReversalDecision reverseToOrigin(int targetFrame, double rate) {
        return {Kind::reverseToOrigin, targetFrame, rate};
    }
    static constexpr PostureReversalDecision finishForward(int targetFrame, double rate) {
        return {Kind::finishForward, targetFrame, rate};
    }
    static constexpr PostureReversalDecision immediate() { return {Kind::immediate, 0, 0}; }

    friend bool operator==(const PostureReversalDecision&, const PostureReversalDecision&) = default;
};

enum class ReversalUrgency : std::uint8_t { seamless, immediate };

namespace SeamlessMotionDirector {
// A transition less than reversalProgressLimit through (and reversible) plays back to its
// start; one further on finishes forward; near either end, or when the switch must be
// immediate, it switches at once.
PostureReversalDecision decideReversal(const SeamlessClipTiming& timing, bool canReverse,
                                       ReversalUrgency urgency, double currentFrame);
}  // namespace SeamlessMotionDirector

}  // namespace nappaw
