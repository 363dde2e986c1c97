// The two paw cursors of the typing companion: the keys loop and the mouse key taps.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "typing/MacTypingCompanion.hpp"

namespace nappaw {

namespace {

constexpr double kPawUnset = std::numeric_limits<double>::quiet_NaN();
constexpr double kPawEpsilon = 0.000001;
constexpr double kPawDefaultFps = 60;
constexpr double kPawMaxFrameStep = 0.1;
// Interval bookkeeping shared by the loop and the taps.
constexpr double kPawIntervalResetGap = 1.2;
constexpr double kPawMinInterval = 0.005;
constexpr std::size_t kPawKeptIntervals = 3;

bool pawTimeSet(double t) { return !std::isnan(t); }

double pawMedian(const std::vector<double>& values) {
    if (values.empty()) return 0.25;
    std::array<double, kPawKeptIntervals> sorted{};
    const std::size_t n = std::min(values.size(), sorted.size());
    std::copy_n(values.end() - static_cast<std::ptrdiff_t>(n), n, sorted.begin());
    // Insertion sort of at most three values.
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = i; j > 0 && sorted[j] < sorted[j - 1]; --j) std::swap(sorted[j], sorted[j - 1]);
    }
    if (n % 2 == 1) return sorted[n / 2];
    return (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// Keys per second above `base`.
double pawKeySpeed(const std::vector<double>& intervals, double base) {
    if (intervals.empty()) return 1.5;
    return 1 / std::max(pawMedian(intervals), 0.05) - base;
}

void recordPawInterval(std::vector<double>& intervals, double gap) {
    if (gap > kPawIntervalResetGap) {
        intervals.clear();
    } else if (gap >= kPawMinInterval) {
        if (intervals.size() >= kPawKeptIntervals) intervals.erase(intervals.begin());
        intervals.push_back(gap);
    }
}

double pawFps(double fps) { return std::isfinite(fps) && fps > 0 ? fps : kPawDefaultFps; }
double pawDt(double dt) { return std::isfinite(dt) && dt > 0 ? std::min(dt, kPawMaxFrameStep) : 0; }

// Non-negative remainder of a by n.
double pawMod(double a, double n) {
    const double r = std::fmod(a, n);
    return r < 0 ? r + n : r;
}

double pawWrapFrame(double f, int lo, double n) {
    if (!std::isfinite(f)) return lo;
    return lo + pawMod(f - lo, n);
}

int pawClampFrame(double f, int lo, int hi) {
    if (!std::isfinite(f)) return lo;
    return static_cast<int>(std::clamp(f, static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

// ---- keys loop ----

double MacTypingCompanion::loopUpperRate() const { return std::clamp(params_.typingLoopMaxRate, 0.5, 2.5); }

double MacTypingCompanion::loopLowerRate() const {
    return std::min(std::max(params_.typingLoopMinRate, 0.5), loopUpperRate());
}

double MacTypingCompanion::targetLoopRate() const {
    const double lower = loopLowerRate();
    const double upper = loopUpperRate();
    const double speed = pawKeySpeed(recentKeyIntervals_, 1.5);
    return std::clamp(lower + (upper - lower) * std::clamp(speed / 6, 0.0, 1.0), lower, upper);
}

double MacTypingCompanion::easedLoopRate(double dt) const {
    const double target = targetLoopRate();
    const double eased = smoothedLoopRate_ + (target - smoothedLoopRate_) * std::clamp(16 * dt, 0.0, 1.0);
    return std::clamp(eased, loopLowerRate(), loopUpperRate());
}

double MacTypingCompanion::pauseWindow() const { return std::clamp(pawMedian(recentKeyIntervals_) * 1.4, 0.12, 0.35); }

void MacTypingCompanion::resetLoop() {
    typingIntensity_ = 0;
    smoothedLoopRate_ = 0;
    recentKeyIntervals_.clear();
    lastLoopKeyAt_ = kPawUnset;
    loopKeyImpulsePending_ = false;
    loopWakeFromRest_ = false;
    loopStoppedAtExit_ = true;
    loopSettling_ = false;
    loopTargetExit_.reset();
    loopPhase_ = MacTypingLoopPhase::hoverWait;
    loopHoverAnchorFrame_ = kPawUnset;
    loopHoverElapsed_ = 0;
}

void MacTypingCompanion::updateLoopRate(bool key, double now, double dt) {
    if (typingIntensity_ > 0 && dt > 0) {
        typingIntensity_ *= std::exp(-dt / std::max(params_.typingIntensityDecaySeconds, 0.01));
        if (typingIntensity_ < 0.0001) typingIntensity_ = 0;
    }
    if (key) {
        typingIntensity_ = std::min(typingIntensity_ + std::max(params_.typingIntensityPerKey, 0.0), 1.0);
        if (pawTimeSet(lastLoopKeyAt_)) recordPawInterval(recentKeyIntervals_, now - lastLoopKeyAt_);
        lastLoopKeyAt_ = now;
        if (loopStoppedAtExit_) loopWakeFromRest_ = true;
        loopKeyImpulsePending_ = true;
        loopStoppedAtExit_ = false;
        loopSettling_ = false;
        loopTargetExit_.reset();
        smoothedLoopRate_ = targetLoopRate();
        return;
    }
    if (!loopStoppedAtExit_ && pawTimeSet(lastLoopKeyAt_)) {
        const double elapsed = std::max(now - lastLoopKeyAt_, 0.0);
        if (loopSettling_) return;  // loopStep drives the rate while gliding to rest
        smoothedLoopRate_ = elapsed < pauseWindow() ? easedLoopRate(dt) : 0;
    } else {
        smoothedLoopRate_ = 0;
    }
}

MacTypingLoopStepResult MacTypingCompanion::loopStep(int loopFrom, int loopTo, std::span<const int> exitFrames,
                                                     double cursorIn, double fpsIn, double dtIn, double now) {
    const int lo = std::min(loopFrom, loopTo);
    const int hi = std::max(loopFrom, loopTo);
    // Frame counts in double: a range from a bad manifest cannot overflow.
    const double n = static_cast<double>(hi) - lo + 1;
    const double fps = pawFps(fpsIn);
    const double dt = pawDt(dtIn);

    exitScratch_.clear();
    for (const int exit : exitFrames) {
        if (exit >= lo && exit <= hi) exitScratch_.push_back(exit);
    }
    std::sort(exitScratch_.begin(), exitScratch_.end());
    exitScratch_.erase(std::unique(exitScratch_.begin(), exitScratch_.end()), exitScratch_.end());
    if (exitScratch_.empty()) {
        exitScratch_.push_back(lo);
        if (hi != lo) exitScratch_.push_back(hi);
    }

    double cursor = n < 2 ? lo : pawWrapFrame(cursorIn, lo, n);
    MacTypingLoopStepResult result;

    const bool inKeysSession = state_ == InternalState::session && currentMode_ == MacTypingMode::keys;
    if (!inKeysSession || n < 2) {
        smoothedLoopRate_ = 0;
        loopStoppedAtExit_ = true;
        loopSettling_ = false;
        loopTargetExit_.reset();
        loopPhase_ = MacTypingLoopPhase::hoverWait;
        loopHoverAnchorFrame_ = kPawUnset;
        loopHoverElapsed_ = 0;
        result.frame = cursor;
        result.displayFrame = pawClampFrame(std::floor(cursor), lo, hi);
        return result;
    }

    if (loopKeyImpulsePending_) {
        const bool waking = loopStoppedAtExit_ || loopWakeFromRest_;
        loopKeyImpulsePending_ = false;
        loopWakeFromRest_ = false;
        loopStoppedAtExit_ = false;
        loopSettling_ = false;
        loopTargetExit_.reset();
        loopPhase_ = MacTypingLoopPhase::typing;
        loopHoverAnchorFrame_ = kPawUnset;
        loopHoverElapsed_ = 0;
        smoothedLoopRate_ = targetLoopRate();
        double step = dt * fps * smoothedLoopRate_;
        if (waking && step < 1) step = 1;
        cursor = pawWrapFrame(cursor + step, lo, n);
        result.frame = cursor;
        result.displayFrame = pawClampFrame(std::floor(cursor), lo, hi);
        result.rate = smoothedLoopRate_;
        result.stopped = false;
        result.settling = false;
        result.loopPhase = MacTypingLoopPhase::typing;
        return result;
    }

    if (!loopStoppedAtExit_ && pawTimeSet(lastLoopKeyAt_)) {
        const double elapsed = std::max(now - lastLoopKeyAt_, 0.0);
        const double threshold = pauseWindow();
        const double grace = std::max(threshold - std::clamp(0.4 * threshold, 0.065, 0.14), 0.05);
        if (!loopSettling_ && elapsed < grace) {
            loopPhase_ = MacTypingLoopPhase::typing;
            smoothedLoopRate_ = easedLoopRate(dt);
            cursor = pawWrapFrame(cursor + dt * fps * smoothedLoopRate_, lo, n);
            result.frame = cursor;
            result.displayFrame = pawClampFrame(std::floor(cursor), lo, hi);
            result.rate = smoothedLoopRate_;
            result.stopped = false;
            result.loopPhase = MacTypingLoopPhase::typing;
            return result;
        }

        // Glide to an exit frame by the end of the pause window.
        const double remaining = threshold - elapsed;
        const double budget = std::max(remaining, 0.012);
        const double upper = loopUpperRate();
        if (!loopSettling_ || !loopTargetExit_) {
            loopSettling_ = true;
            loopPhase_ = MacTypingLoopPhase::settling;
            const double reach = fps * upper * budget;
            std::optional<int> farthestInReach;
            double farthestD = -1;
            std::optional<int> nearest;
            double nearestD = std::numeric_limits<double>::infinity();
            for (const int exit : exitScratch_) {
                const double d = pawMod(exit - cursor, n);
                if (d <= reach && d > farthestD) {
                    farthestD = d;
                    farthestInReach = exit;
                }
                if (d < nearestD) {
                    nearestD = d;
                    nearest = exit;
                }
            }
            loopTargetExit_ = farthestInReach ? farthestInReach : nearest;
        }
        const int target = *loopTargetExit_;
        const double distance = pawMod(target - cursor, n);
        if (distance > kPawEpsilon) {
            double rate = upper;
            if (remaining > 0.008) rate = std::max(std::min(distance / (remaining * fps), upper), 0.05);
            smoothedLoopRate_ = rate;
            const double step = dt * fps * rate;
            if (step < distance - kPawEpsilon) {
                cursor = pawWrapFrame(cursor + step, lo, n);
                loopPhase_ = MacTypingLoopPhase::settling;
                result.frame = cursor;
                result.displayFrame = pawClampFrame(std::floor(cursor), lo, hi);
                result.rate = rate;
                result.stopped = false;
                result.settling = true;
                result.loopPhase = MacTypingLoopPhase::settling;
                return result;
            }
        }
        // Arrived.
        smoothedLoopRate_ = 0;
        loopStoppedAtExit_ = true;
        loopSettling_ = false;
        loopTargetExit_.reset();
        loopPhase_ = MacTypingLoopPhase::hoverWait;
        loopHoverAnchorFrame_ = target;
        loopHoverElapsed_ = 0;
        result.frame = target;
        result.displayFrame = target;
        return result;
    }

    // Hovering over the rest frame until the next key.
    smoothedLoopRate_ = 0;
    loopPhase_ = MacTypingLoopPhase::hoverWait;
    if (!pawTimeSet(loopHoverAnchorFrame_)) {
        loopHoverAnchorFrame_ = cursor;
        loopHoverElapsed_ = 0;
    }
    loopHoverElapsed_ += dt;
    const double t = loopHoverElapsed_;
    const double s = n - 1;
    double peak = 3.5;
    double rest = 2;
    double cap = 4;
    if (s < 1) {
        peak = 1;
        rest = 0.6;
        cap = 1;
    } else if (s < 3.5) {
        peak = s;
        rest = std::min(0.6 * s, 2.0);
        cap = s;
    } else if (s < 4) {
        cap = s;
    }
    constexpr double pi = std::numbers::pi;
    double lift = 0;
    if (t < 0.06) {
        lift = 0;
    } else if (t < 0.42) {
        lift = peak * (0.5 - 0.5 * std::cos(pi * (t - 0.06) / 0.36));
    } else if (t < 0.65) {
        lift = peak + (rest - peak) * (0.5 - 0.5 * std::cos(pi * (t - 0.42) / 0.23));
    } else {
        const double period = resting_ ? 2.2 : 1.5;
        const double amplitude = std::clamp(cap - rest, 0.6, 1.8);
        lift = std::clamp(rest + std::sin(2 * pi * (t - 0.65) / period) * amplitude, 0.0, cap);
    }
    const double frame = pawWrapFrame(loopHoverAnchorFrame_ + lift, lo, n);
    result.frame = frame;
    result.displayFrame = pawClampFrame(std::round(frame), lo, hi);
    return result;
}

// ---- mouse key taps ----

void MacTypingCompanion::noteTapKey(double now) {
    if (pawTimeSet(lastTapKeyAt_)) recordPawInterval(tapRecentIntervals_, now - lastTapKeyAt_);
    lastTapKeyAt_ = now;
    ++tapPendingCount_;
    tapPendingTimestamps_.push_back(now);
}

void MacTypingCompanion::resetTap() {
    tapPhase_ = MacTypingTapPhase::idle;
    tapPendingCount_ = 0;
    tapPendingTimestamps_.clear();
    tapKeyImpulsePending_ = false;
    tapCursor_ = 0;
}

double MacTypingCompanion::tapRateCap() const { return std::clamp(params_.typingLoopMaxRate, 1.0, 2.5); }

double MacTypingCompanion::tapRateForStart() const {
    const double cap = tapRateCap();
    if (tapPendingCount_ > 0) return cap;
    const double speed = pawKeySpeed(tapRecentIntervals_, 2);
    return std::min(std::max(1.8, 1.8 + (cap - 1.8) * std::clamp(speed / 3, 0.0, 1.0)), cap);
}

bool MacTypingCompanion::tapCadenceFast() const {
    const double m = pawMedian(tapRecentIntervals_);
    return m < 0.05 || 1 / m >= 3.2;
}

int MacTypingCompanion::tapLiftPeak(int lo, int hi, double fps) const {
    const int span = static_cast<int>(std::clamp<long long>(static_cast<long long>(hi) - lo, 1, 1'000'000));
    const int spanCap = std::min(span, 9);
    const int low = std::min(span, 4);
    double k = 3;
    if (!tapRecentIntervals_.empty()) {
        const double m = pawMedian(tapRecentIntervals_);
        k = m < 0.05 ? 20 : 1 / m;
    }
    int lift = spanCap;
    if (!(k < 7.5 && tapPendingCount_ < 2)) {
        const double raw = std::floor(fps * tapRateCap() * 0.9 / std::max(k, 1.0) * 0.5);
        lift = static_cast<int>(std::clamp(raw, static_cast<double>(low), static_cast<double>(spanCap)));
        if (tapPendingCount_ >= 2) lift = std::clamp(lift, low, low + 1);
    }
    return lo + std::min(lift, span);
}

void MacTypingCompanion::startTap(int lo, bool impulse, double now) {
    --tapPendingCount_;
    double keyAt = now;
    if (!tapPendingTimestamps_.empty()) {
        keyAt = tapPendingTimestamps_.front();
        tapPendingTimestamps_.erase(tapPendingTimestamps_.begin());
    }
    const double delay = now - keyAt;
    tapLastStartDelay_ = delay > 0 ? delay : 0;
    ++tapStartedCount_;
    tapPhase_ = MacTypingTapPhase::lifting;
    tapCursor_ = lo;
    tapRate_ = tapRateForStart();
    if (impulse) tapKeyImpulsePending_ = true;
}

MacMouseTapKeyStepResult MacTypingCompanion::tapKeyStep(int tapFrom, int tapTo, bool pingPong, double fpsIn,
                                                        double dtIn, double now) {
    const int lo = std::min(tapFrom, tapTo);
    const int hi = std::max(tapFrom, tapTo);
    MacMouseTapKeyStepResult result;
    const auto finish = [&](bool completedNow) {
        result.active = tapPhase_ != MacTypingTapPhase::idle;
        const double shown = pingPong ? std::round(tapCursor_) : std::floor(tapCursor_);
        result.displayFrame = pawClampFrame(shown, lo, hi);
        result.rate = result.active ? tapRate_ : 0;
        result.finished = completedNow && !result.active;
        result.startedTapCount = tapStartedCount_;
        result.completedTapCount = tapCompletedCount_;
        result.lastTapStartDelaySeconds = tapLastStartDelay_;
        return result;
    };
    const auto inactive = [&] {
        result = {};
        result.displayFrame = lo;
        result.startedTapCount = tapStartedCount_;
        result.completedTapCount = tapCompletedCount_;
        result.lastTapStartDelaySeconds = tapLastStartDelay_;
        return result;
    };

    if (state_ != InternalState::session || currentMode_ != MacTypingMode::mouse || resting_) {
        resetTap();
        return inactive();
    }
    const double fps = pawFps(fpsIn);
    const double dt = pawDt(dtIn);
    const double cap = tapRateCap();

    // The top of a tap: lowered for quick cadences or a backlog when the tap runs both ways.
    const auto beginTap = [&](bool impulse, bool adaptive) {
        startTap(lo, impulse, now);
        const bool useAdaptive = adaptive && pingPong && (tapCadenceFast() || tapPendingCount_ > 0);
        tapPeakFrame_ = useAdaptive ? tapLiftPeak(lo, hi, fps) : hi;
    };

    if (tapPhase_ == MacTypingTapPhase::idle) {
        if (tapPendingCount_ <= 0) return inactive();
        beginTap(true, true);
    } else if (tapPhase_ == MacTypingTapPhase::lifting && tapPendingCount_ > 0) {
        tapRate_ = cap;
        if (pingPong) {
            const int peak = tapLiftPeak(lo, hi, fps);
            if (tapCursor_ < peak) tapPeakFrame_ = std::min(tapPeakFrame_, peak);
        }
    }

    double step = dt * fps * std::min(std::max(tapRate_, 1.0), cap);
    if (tapKeyImpulsePending_) {
        tapKeyImpulsePending_ = false;
        if (step < 1) step = 1;
    }

    bool completed = false;
    if (pingPong) {
        while (tapPhase_ != MacTypingTapPhase::idle && step > kPawEpsilon) {
            if (tapPhase_ == MacTypingTapPhase::lifting) {
                const double top = std::max(lo + 1.0, static_cast<double>(std::min(tapPeakFrame_, hi)));
                const double distance = std::max(top - tapCursor_, 0.0);
                if (step < distance - kPawEpsilon) {
                    tapCursor_ += step;
                    break;
                }
                tapCursor_ = top;
                step -= distance;
                tapPhase_ = MacTypingTapPhase::pressing;
            } else {
                const double distance = std::max(tapCursor_ - lo, 0.0);
                if (step < distance - kPawEpsilon) {
                    tapCursor_ -= step;
                    break;
                }
                tapCursor_ = lo;
                step -= distance;
                ++tapCompletedCount_;
                completed = true;
                if (tapPendingCount_ <= 0) {
                    tapPhase_ = MacTypingTapPhase::idle;
                } else {
                    beginTap(false, true);
                }
            }
        }
    } else {
        tapCursor_ += step;
        if (tapCursor_ >= hi - kPawEpsilon) {
            ++tapCompletedCount_;
            completed = true;
            if (tapPendingCount_ <= 0) {
                tapPhase_ = MacTypingTapPhase::idle;
                tapCursor_ = hi;
            } else {
                beginTap(false, false);
                tapCursor_ = std::clamp(std::floor(lo + 1.0), static_cast<double>(lo), static_cast<double>(hi));
            }
        }
    }
    return finish(completed);
}

}  // namespace nappaw
