/*
 * Decides how a running clip gives way to a new request. The constructor turns raw timing into a
 * consistent set of frames, and decideInterrupt works from that set. It settles what it can by
 * priority, then by whether the pet is airborne, then by clip length. Only after that does it
 * compare the distances, in seconds, to the exits on either side of the current frame. Nothing is
 * stored between calls, and the caller carries out the returned decision.
 */
#include "motion/SeamlessMotionDirector.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

SeamlessClipTiming::SeamlessClipTiming(int frameCount, double fpsValue,
                                       std::optional<int> start, std::optional<int> end,
                                       std::vector<int> exitFrames) {
    // This comes first because every other frame is bounded by it. A count of 0 becomes 1, so last
    // is 0 and not -1.
    totalFrames = std::max(frameCount, 1);
    const int last = totalFrames - 1;
    std::erase_if(exitFrames, [last](int f) { return f < 0 || f > last; });
    std::sort(exitFrames.begin(), exitFrames.end());
    exitFrames.erase(std::unique(exitFrames.begin(), exitFrames.end()), exitFrames.end());
    exits = std::move(exitFrames);
    // The explicit test is needed because std::max(NaN, 1.0) returns its first argument, NaN.
    fps = std::isnan(fpsValue) ? 1.0 : std::max(fpsValue, 1.0);
    activeStart = std::clamp(start.value_or(0), 0, last);
    // An end before the start is raised to the start: start 10 with end 5 gives the single frame
    // 10.
    activeEnd = std::max(std::min(end.value_or(last), last), activeStart);
}

double SeamlessClipTiming::activeDuration() const {
    // 64-bit so that extreme frame numbers cannot overflow the count.
    const long long count = std::max<long long>(
        static_cast<long long>(activeEnd) - static_cast<long long>(activeStart) + 1, 1);
    return static_cast<double>(count) / fps;
}

SeamlessClipTiming::ActiveSegment SeamlessClipTiming::activeSegment(double rate) const {
    const double clamped = std::isnan(rate) ? SeamlessMotionConfig::activeSegmentMaxRate
                                            : std::clamp(rate, 1.0, SeamlessMotionConfig::activeSegmentMaxRate);
    return {activeStart, activeEnd, clamped};
}

SeamlessClipTiming::ActiveSegment activeSegment(const SeamlessClipTiming& timing, double rate) {
    return timing.activeSegment(rate);
}

double clampedClipRate(double rate) {
    if (std::isnan(rate)) return SeamlessMotionConfig::minClipRate;
    return std::clamp(rate, SeamlessMotionConfig::minClipRate, SeamlessMotionConfig::maxClipRate);
}

namespace SeamlessMotionDirector {

SeamlessInterruptDecision decideInterrupt(SeamlessInterruptPriority active,
                                          SeamlessInterruptPriority incoming, bool isAirborne,
                                          const SeamlessClipTiming& timing, bool canReverse,
                                          double currentFrame) {
    using Decision = SeamlessInterruptDecision;
    using P = SeamlessInterruptPriority;
    constexpr double kWindowSeconds = 0.3;
    constexpr double kCutWindowFrames = 1.5;
    constexpr double kRetractBias = 1.15;
    constexpr double kRate = SeamlessMotionConfig::interruptRate;

    // An ambient request never interrupts; equal priorities interrupt only when physical.
    if (incoming == P::ambient || incoming < active) return Decision::reject();
    if (incoming == active && incoming != P::physical) return Decision::reject();
    // Tested before isAirborne, so a physical request cuts even in mid-air, while the other
    // accepted priorities wait for the landing.
    if (incoming == P::physical) return Decision::immediateCut();
    if (isAirborne) return Decision::deferUntilLanded();

    // Guard against hand-built timings that skipped the normalising constructor.
    const int totalFrames = std::max(timing.totalFrames, 1);
    const double fps = timing.fps >= 1 ? timing.fps : 1.0;
    if (static_cast<double>(totalFrames) / fps <= SeamlessMotionConfig::shortClipSeconds) {
        return Decision::waitNaturalExit(timing.activeEnd);
    }

    const double lastFrame = static_cast<double>(totalFrames - 1);
    const double frame = std::isnan(currentFrame) ? lastFrame : std::clamp(currentFrame, 0.0, lastFrame);

    std::vector<int> candidates = timing.exits;
    // The active bounds count as exits too, so the searches below have candidates even when the
    // clip lists no exits.
    for (int extra : {timing.activeStart, timing.activeEnd}) {
        if (std::find(candidates.begin(), candidates.end(), extra) == candidates.end()) {
            candidates.push_back(extra);
        }
    }
    std::sort(candidates.begin(), candidates.end());

    // This default stays when the frame is past every candidate. toNext is then floored to 0 and
    // the result is a cut.
    int next = timing.activeEnd;
    for (int c : candidates) {
        if (static_cast<double>(c) >= frame) {
            next = c;
            break;
        }
    }
    int previous = timing.activeStart;
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        if (static_cast<double>(*it) <= frame) {
            previous = *it;
            break;
        }
    }

    const double toNext = std::max(0.0, (static_cast<double>(next) - frame) / fps);
    const double sincePrevious = (frame - static_cast<double>(previous)) / fps;
    const double cutWindow = kCutWindowFrames / fps;

    if (sincePrevious < 0) return Decision::immediateCut();
    // Example at 30 fps with candidates 0 and 60, reversible: the cut window is 0.05 s. At frame
    // 20 the next exit is 1.33 s away and the previous 0.67 s, and 1.33 > 1.15 × 0.67, so it
    // retracts to 0. At frame 40 the distances swap and it fast-forwards to 60.
    if (toNext <= cutWindow || sincePrevious <= cutWindow) return Decision::immediateCut();
    if (toNext <= kWindowSeconds) return Decision::waitNaturalExit(next);
    if (!canReverse) return Decision::fastForwardToExit(next, kRate);
    if (sincePrevious <= kWindowSeconds) return Decision::retractBackward(previous, kRate);
    if (toNext > kRetractBias * sincePrevious) return Decision::retractBackward(previous, kRate);
    return Decision::fastForwardToExit(next, kRate);
}

}  // namespace SeamlessMotionDirector

}  // namespace nappaw
