/*
 * Turns a pointer position or a measured value into a target u, pulls pos toward it, and rounds
 * pos to the frame to show. The follow calls go through springStep and need a time step, while the
 * snap calls jump and stop the motion. beginReturn takes over pos for a timed ease that returnStep
 * then advances, and a later follow, snap or reset cancels it. They share pos, vel and
 * currentFrame, so the motions can hand over to one another without a jump in state.
 */
#include "typing/MacMouseScrubTracker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nappaw {

namespace {

constexpr double kScrubMinHalfLife = 0.005;
constexpr double kScrubMaxHalfLife = 0.5;
constexpr double kScrubMinSpanPt = 1;
// Longest spring step: a stalled frame does not fling the paw.
constexpr double kScrubMaxSpringStep = 0.25;
// The spring rests on its target once this slow and this close.
constexpr double kScrubRestVelocity = 0.001;
constexpr double kScrubRestDistance = 0.0001;
constexpr double kScrubMinReturnDuration = 0.02;
constexpr double kScrubMaxReturnDuration = 0.2;
constexpr double kScrubShortestReturn = 0.04;
constexpr double kScrubMaxReturnStep = 0.1;
constexpr double kScrubMaxValueMargin = 0.4;

double scrubUnit(double u) { return std::clamp(u, 0.0, 1.0); }

}  // namespace

MacMouseScrubTracker::MacMouseScrubTracker(int fromFrame, int toFrame, int centerFrame, bool useMidpoint,
                                           double halfLifeSeconds, double spanPt)
    : fromFrame_(std::min(fromFrame, toFrame)), toFrame_(std::max(fromFrame, toFrame)) {
    // Widened to 64 bits before subtracting, because two far-apart int frames could overflow an
    // int difference.
    const std::int64_t width = std::int64_t{toFrame_} - fromFrame_;
    centerFrame_ =
        useMidpoint ? static_cast<int>(fromFrame_ + width / 2) : std::clamp(centerFrame, fromFrame_, toFrame_);
    // Taken from the centre frame rather than fixed at 0.5, so both agree: frames 10 to 15 give
    // midpoint 12 and centerU_ 0.4.
    centerU_ = width < 1 ? 0.5 : uForFrame(centerFrame_);
    spanPt_ = (std::isfinite(spanPt) && spanPt >= kScrubMinSpanPt) ? spanPt : kDefaultSpanPt;
    const double halfLife = std::isfinite(halfLifeSeconds)
                                ? std::clamp(halfLifeSeconds, kScrubMinHalfLife, kScrubMaxHalfLife)
                                : kDefaultHalfLifeSeconds;
    omega_ = kHalfLifeFactor / halfLife;
    pos = centerU_;
    currentFrame = centerFrame_;
}

double MacMouseScrubTracker::uForFrame(int frame) const {
    const std::int64_t width = std::int64_t{toFrame_} - fromFrame_;
    // A range of one frame has no width to divide by.
    if (width == 0) return 0.5;
    return scrubUnit(static_cast<double>(std::int64_t{frame} - fromFrame_) / static_cast<double>(width));
}

int MacMouseScrubTracker::frameForU(double u) const {
    const double within = std::isfinite(u) ? scrubUnit(u) : centerU_;
    const auto width = static_cast<double>(std::int64_t{toFrame_} - fromFrame_);
    // llround rounds halves away from zero: in frames 10 to 15, u 0.5 gives 2.5, then 3, so frame
    // 13.
    return static_cast<int>(fromFrame_ + std::llround(width * within));
}

void MacMouseScrubTracker::anchorWindow(double pointerX) {
    if (std::isfinite(pointerX)) winLeft = pointerX - spanPt_ / 2;
}

double MacMouseScrubTracker::uForPointer(double pointerX) {
    if (!std::isfinite(pointerX)) return centerU_;
    // The first pointer seen lands in the middle of the window and so reads 0.5.
    if (!winLeft) winLeft = pointerX - spanPt_ / 2;
    // The window moves just far enough to hold the pointer. With winLeft 100 and a span of 480, x
    // 700 moves winLeft to 220 and reads 1; going back to 652 reads 0.9 at once.
    if (pointerX < *winLeft) {
        winLeft = pointerX;
    } else if (pointerX > *winLeft + spanPt_) {
        winLeft = pointerX - spanPt_;
    }
    return scrubUnit((pointerX - *winLeft) / spanPt_);
}

double MacMouseScrubTracker::uForValue(double value, double low, double high) const {
    // The negated test also turns away reversed limits, not just a width too small to divide by.
    if (!std::isfinite(value) || !std::isfinite(low) || !std::isfinite(high) || !(high - low > 0.000001)) {
        return centerU_;
    }
    return scrubUnit((value - low) / (high - low));
}

void MacMouseScrubTracker::resetTo(int frame, bool useCenter) {
    const int shown = useCenter ? centerFrame_ : std::clamp(frame, fromFrame_, toFrame_);
    // Forgetting the window makes the next finite pointer position its new middle.
    winLeft.reset();
    pos = uForFrame(shown);
    vel = 0;
    currentFrame = shown;
    returning = false;
    returnElapsed = 0;
    returnDuration = 0;
}

int MacMouseScrubTracker::snapToPointer(bool recenter, double pointerX) {
    if (recenter && std::isfinite(pointerX)) anchorWindow(pointerX);
    // Without recentring, the window keeps its place and the pointer may land anywhere in the
    // range.
    pos = uForPointer(pointerX);
    vel = 0;
    returning = false;
    currentFrame = frameForU(pos);
    return currentFrame;
}

MacMouseScrubTracker::Step MacMouseScrubTracker::followPointer(double pointerX, double dt) {
    // Ends a running return; the spring goes on from the pos the ease had reached.
    returning = false;
    return springStep(uForPointer(pointerX), dt);
}

double MacMouseScrubTracker::valueTarget(double value, double low, double high, double margin) const {
    // With 0 to 10 and margin 0.1, m is 1, so the range used is 1 to 9 and value 3 gives 0.25. The
    // 0.4 cap leaves at least a fifth of the width between the ends.
    const double m = std::clamp(margin, 0.0, kScrubMaxValueMargin) * std::max(high - low, 0.0);
    return uForValue(value, low + m, high - m);
}

MacMouseScrubTracker::Step MacMouseScrubTracker::followValue(double value, double low, double high, double dt,
                                                             double margin) {
    returning = false;
    return springStep(valueTarget(value, low, high, margin), dt);
}

int MacMouseScrubTracker::snapToValue(double value, double low, double high, double margin) {
    const double target = valueTarget(value, low, high, margin);
    pos = std::isfinite(target) ? scrubUnit(target) : centerU_;
    vel = 0;
    returning = false;
    currentFrame = frameForU(pos);
    return currentFrame;
}

bool MacMouseScrubTracker::isNearCenter(double tolerance) const {
    return std::max(tolerance, 0.0) >= std::abs(pos - centerU_);
}

MacMouseScrubTracker::Step MacMouseScrubTracker::springStep(double target, double dt) {
    target = std::isfinite(target) ? scrubUnit(target) : centerU_;
    // A zero, negative or non-finite dt leaves pos and vel alone, but the frame is still worked
    // out below.
    if (std::isfinite(dt) && dt > 0) {
        dt = std::min(dt, kScrubMaxSpringStep);
        // The exact solution of the critically damped spring over dt.
        const double x0 = pos - target;
        // From rest, one half-life makes omega_ * dt about 1.678, so k is 2.678 times x0 and e is
        // about 0.187: half of x0 remains.
        const double j = vel + omega_ * x0;
        const double k = x0 + j * dt;
        const double e = std::exp(-omega_ * dt);
        pos = target + k * e;
        vel = (j - omega_ * k) * e;
        // At an end, the outward speed is dropped as well, or it would hold pos there after the
        // target moves back.
        if (pos < 0) {
            pos = 0;
            if (vel < 0) vel = 0;
        } else if (pos > 1) {
            pos = 1;
            if (vel > 0) vel = 0;
        }
        // Both must be small: a fast pass across the target must not stop there, nor a slow start
        // far from it.
        if (std::abs(vel) < kScrubRestVelocity && std::abs(pos - target) < kScrubRestDistance) {
            pos = target;
            vel = 0;
        }
    }
    const int previous = currentFrame;
    currentFrame = frameForU(pos);
    return {currentFrame, currentFrame != previous};
}

bool MacMouseScrubTracker::beginReturn(double durationSeconds) {
    // Decided by the frame shown, so a pos slightly off centre that rounds to the centre frame
    // needs no ease.
    if (currentFrame == centerFrame_) {
        pos = centerU_;
        vel = 0;
        returning = false;
        return false;
    }
    returnStartU = pos;
    returnElapsed = 0;
    const double d = std::clamp(std::isfinite(durationSeconds) ? durationSeconds : kDefaultReturnSeconds,
                                kScrubMinReturnDuration, kScrubMaxReturnDuration);
    // With centerU_ 0.5 and 0.18 s asked, pos 1 takes 0.18 s and pos 0.75 takes 0.09 s; pos 0.6
    // would take 0.036 s and is raised to 0.04 s.
    returnDuration = std::max(kScrubShortestReturn, d * std::min(2 * std::abs(pos - centerU_), 1.0));
    vel = 0;
    returning = true;
    return true;
}

MacMouseScrubTracker::ReturnStep MacMouseScrubTracker::returnStep(double dt) {
    // Since the last step clears returning, finished is reported once per return.
    if (!returning) return {currentFrame, false, false};
    if (std::isfinite(dt) && dt > 0) returnElapsed += std::min(dt, kScrubMaxReturnStep);
    const double c = returnDuration <= 0.000001 ? 1.0 : std::clamp(returnElapsed / returnDuration, 0.0, 1.0);
    const double remaining = 1 - c;
    // Fast at first, slow at the end: at half the time remaining is 0.5, so 0.875 of the way is
    // done.
    pos = returnStartU + (centerU_ - returnStartU) * (1 - remaining * remaining * remaining);
    // The last step names the centre frame directly, so the result does not hang on rounding pos.
    const int frame = c >= 1 ? centerFrame_ : frameForU(pos);
    const bool changed = frame != currentFrame;
    currentFrame = frame;
    if (c >= 1) {
        pos = centerU_;
        vel = 0;
        returning = false;
        return {frame, changed, true};
    }
    return {frame, changed, false};
}

}  // namespace nappaw
