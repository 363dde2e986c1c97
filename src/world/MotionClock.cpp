/*
 * Feeds a tick callback with the time step and the lead to the next frame, from a frame link or,
 * when the factory gives none, from a plain repeating timer. start picks the source;
 * handleDisplayLink and fallbackTick turn its callbacks into clamped steps. Both paths share
 * onTick_ and mode_, and copy the tick before calling it, because stop clears the stored one.
 */
#include "world/MotionClock.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

// Run-loop timer behind the link interface; timer_ is declared last so that it is destroyed before
// the callbacks it uses.
class RunLoopFrameLink final : public MotionFrameLink {
public:
    // Rates up to the resting 10 Hz may coalesce, by a twentieth of their interval.
    static constexpr double kCoalescingFramesPerSecond = 10;
    static constexpr double kToleranceShare = 0.05;

    RunLoopFrameLink(RunLoop& loop, double fps, std::function<void(const MotionFrame&)> onFrame,
                     std::function<double()> screenFramesPerSecond)
        : loop_(loop), onFrame_(std::move(onFrame)), screenFramesPerSecond_(std::move(screenFramesPerSecond)) {
        setFramesPerSecond(fps);
    }
    void setFramesPerSecond(double fps) override {
        if (screenFramesPerSecond_) {
            const double screen = screenFramesPerSecond_();
            if (std::isfinite(screen) && screen >= 1) fps = std::min(fps, screen);
        }
        // A 60 fps request on a 50 Hz screen gives 0.02 s; the floor of 1 fps keeps the divisor
        // above zero and the interval at most one second.
        interval_ = 1.0 / std::max(fps, 1.0);
        // The resting rates are no animation clock: a tick may move a little to share its
        // wake-up with the other timers of the run loop.
        const double tolerance = fps <= kCoalescingFramesPerSecond ? interval_ * kToleranceShare : 0;
        timer_ = loop_.scheduleRepeating(
            interval_,
            [this] {
                const double now = loop_.uptimeSeconds();
                onFrame_({.timestamp = now, .duration = interval_, .targetTimestamp = now + interval_, .now = now});
            },
            tolerance);
    }

private:
    RunLoop& loop_;
    std::function<void(const MotionFrame&)> onFrame_;
    std::function<double()> screenFramesPerSecond_;
    double interval_ = 1.0 / 60;
    TimerHandle timer_;
};

double clampStep(double dt) { return std::clamp(dt, 0.0, kMaxMotionStepSeconds); }

}  // namespace

// The loop is held by reference and must outlive the factory and its links. The screen callback is
// copied into each link, since the factory is called again on a rebuild.
MotionFrameLinkFactory runLoopFrameLinks(RunLoop& loop, std::function<double()> screenFramesPerSecond) {
    return [&loop, screenFramesPerSecond = std::move(screenFramesPerSecond)](
               double fps, std::function<void(const MotionFrame&)> onFrame) -> std::unique_ptr<MotionFrameLink> {
        return std::make_unique<RunLoopFrameLink>(loop, fps, std::move(onFrame), screenFramesPerSecond);
    };
}

MotionDisplayLinkDriver::MotionDisplayLinkDriver(RunLoop& loop, MotionFrameLinkFactory links)
    : loop_(loop), links_(std::move(links)) {}

void MotionDisplayLinkDriver::dropSources() {
    link_.reset();
    fallbackTimer_.cancel();
}

bool MotionDisplayLinkDriver::start(MotionClockMode mode, Tick onTick) {
    onTick_ = std::move(onTick);
    if (mode == MotionClockMode::stopped) {
        stop();
        return false;
    }
    // A running source is kept and only changes mode; the new onTick_ is already in place.
    if (isRunning()) {
        setMode(mode);
        return hasLink();
    }
    mode_ = mode;
    lowPowerAccumulatedDt_ = 0;
    const double now = loop_.uptimeSeconds();
    // alive_ goes with the driver, so a callback that outlives it finds the pointer empty and does
    // nothing.
    std::weak_ptr<bool> alive = alive_;
    auto link = links_ ? links_(motionClockFramesPerSecond(mode), [this, alive](const MotionFrame& frame) {
        if (alive.lock()) handleDisplayLink(frame);
    })
                       : nullptr;
    if (!link) {
        startFallbackTimer(mode, onTick_);
        return false;
    }
    watchdog_.begin(now);
    link_ = std::move(link);
    return true;
}

// Sets the mode to stopped by hand, because stop would also reset the watchdog. With no source
// left, start takes its fresh path; a stopped driver comes back in full mode.
bool MotionDisplayLinkDriver::rebuildLink(Tick onTick) {
    const MotionClockMode mode = mode_;
    dropSources();
    mode_ = MotionClockMode::stopped;
    return start(mode == MotionClockMode::stopped ? MotionClockMode::full : mode, std::move(onTick));
}

void MotionDisplayLinkDriver::setMode(MotionClockMode mode) {
    if (mode == mode_) return;
    if (mode == MotionClockMode::stopped) {
        stop();
        return;
    }
    mode_ = mode;
    // Time gathered under the old mode must not count toward the new mode's threshold.
    lowPowerAccumulatedDt_ = 0;
    if (link_) {
        link_->setFramesPerSecond(motionClockFramesPerSecond(mode));
    } else if (fallbackTimer_.active() && onTick_) {
        startFallbackTimer(mode, onTick_);
    }
}

void MotionDisplayLinkDriver::stop() {
    dropSources();
    lastFallbackUptime_ = 0;
    lowPowerAccumulatedDt_ = 0;
    mode_ = MotionClockMode::stopped;
    watchdog_.reset();
    onTick_ = nullptr;
}

void MotionDisplayLinkDriver::startFallbackTimer(MotionClockMode mode, Tick onTick) {
    dropSources();
    onTick_ = std::move(onTick);
    mode_ = mode;
    lowPowerAccumulatedDt_ = 0;
    lastFallbackUptime_ = loop_.uptimeSeconds();
    const double interval = motionClockFallbackInterval(mode);
    std::weak_ptr<bool> alive = alive_;
    // The tolerance is 15 % of the interval, capped at 2 ms: an interval of 0.1 s would give 15 ms
    // and gets 2 ms.
    fallbackTimer_ = loop_.scheduleRepeating(
        interval,
        [this, alive] {
            if (alive.lock()) fallbackTick();
        },
        std::min(0.15 * interval, 0.002));
}

void MotionDisplayLinkDriver::fallbackTick() {
    const double now = loop_.uptimeSeconds();
    const double dt = clampStep(now - lastFallbackUptime_);
    lastFallbackUptime_ = now;
    // A timer tick carries no target time, so full mode assumes one 60 Hz frame of lead.
    const double lead = mode_ == MotionClockMode::full ? 1.0 / 60 : 0.0;
    if (onTick_) {
        auto tick = onTick_;  // the tick may stop the driver
        tick(dt, lead);
    }
}

void MotionDisplayLinkDriver::handleDisplayLink(const MotionFrame& frame) {
    // The frame source ticks at the low-power rate itself, so a low-power frame gathers the
    // whole time since the previous one (the step it hands on is still at most 0.05 s).
    std::optional<double> rawDelta;
    // Read before recordCallback receives the new timestamp, because the raw gap runs from the
    // previous frame.
    if (watchdog_.lastLinkTimestamp) {
        const double delta = frame.timestamp - *watchdog_.lastLinkTimestamp;
        if (std::isfinite(delta) && delta >= 0) rawDelta = delta;
    }
    const double dt = watchdog_.recordCallback(frame.timestamp, frame.duration, frame.now);
    double lead = frame.targetTimestamp - frame.now;
    lead = std::isfinite(lead) ? std::clamp(lead, 0.0, kMaxMotionStepSeconds) : 0.0;
    if (!onTick_) return;
    // If the threshold were 0.1 s, gaps of 0.06 s and 0.05 s would give no tick and then one;
    // their sum of 0.11 s is handed on as 0.05 s, and the excess is dropped, not carried over.
    if (const auto threshold = motionClockAccumulationThreshold(mode_)) {
        lowPowerAccumulatedDt_ += rawDelta.value_or(dt);
        // Rounding of repeated tenths must not push a whole frame late.
        if (lowPowerAccumulatedDt_ + 1e-9 < *threshold) return;
        const double step = std::min(lowPowerAccumulatedDt_, kMaxMotionStepSeconds);
        lowPowerAccumulatedDt_ = 0;
        auto tick = onTick_;
        tick(step, lead);
        return;
    }
    auto tick = onTick_;
    tick(dt, lead);
}

}  // namespace nappaw
