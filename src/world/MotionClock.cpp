#include "world/MotionClock.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

std::string_view caseName(MotionClockMode mode) {
    switch (mode) {
        case MotionClockMode::stopped: return "stopped";
        case MotionClockMode::lowPower6Hz: return "lowPower6Hz";
        case MotionClockMode::lowPower10Hz: return "lowPower10Hz";
        case MotionClockMode::full: return "full";
    }
    return "stopped";
}

double motionClockFramesPerSecond(MotionClockMode mode) {
    switch (mode) {
        case MotionClockMode::stopped: return 0;
        case MotionClockMode::lowPower6Hz: return 6;
        case MotionClockMode::lowPower10Hz: return 10;
        case MotionClockMode::full: return 120;
    }
    return 0;
}

double motionClockFallbackInterval(MotionClockMode mode) {
    switch (mode) {
        case MotionClockMode::stopped: return 1.0 / 60;
        case MotionClockMode::lowPower6Hz: return 1.0 / 6;
        case MotionClockMode::lowPower10Hz: return 0.1;
        case MotionClockMode::full: return 1.0 / 60;
    }
    return 1.0 / 60;
}

std::optional<double> motionClockAccumulationThreshold(MotionClockMode mode) {
    switch (mode) {
        case MotionClockMode::stopped: return std::nullopt;
        case MotionClockMode::lowPower6Hz: return 0.15;
        case MotionClockMode::lowPower10Hz: return 0.09;
        case MotionClockMode::full: return std::nullopt;
    }
    return std::nullopt;
}

namespace {

class RunLoopFrameLink final : public MotionFrameLink {
public:
    // Rates up to the resting 10 Hz may coalesce, by a twentieth of their interval.
    static constexpr double kCoalescingFramesPerSecond = 10;
    static constexpr double kToleranceShare = 0.05;

    RunLoopFrameLink(RunLoop& loop, double fps, std::function<void(const MotionFrame&)> onFrame)
        : loop_(loop), onFrame_(std::move(onFrame)) {
        setFramesPerSecond(fps);
    }
    void setFramesPerSecond(double fps) override {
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
    double interval_ = 1.0 / 60;
    TimerHandle timer_;
};

double clampStep(double dt) { return std::clamp(dt, 0.0, kMaxMotionStepSeconds); }

}  // namespace

MotionFrameLinkFactory runLoopFrameLinks(RunLoop& loop) {
    return [&loop](double fps, std::function<void(const MotionFrame&)> onFrame) -> std::unique_ptr<MotionFrameLink> {
        return std::make_unique<RunLoopFrameLink>(loop, fps, std::move(onFrame));
    };
}

void MacDisplayLinkWatchdog::start(double uptime) {
    startedAtUptime = std::isfinite(uptime) ? uptime : 0;
    lastCallbackUptime.reset();
    lastLinkTimestamp.reset();
}

double MacDisplayLinkWatchdog::frameDelta(double timestamp, double duration, double now) {
    lastCallbackUptime = now;
    rebuildAttempts = 0;
    double dt = (std::isfinite(duration) && duration > 0) ? duration : 1.0 / 60;
    if (lastLinkTimestamp && std::isfinite(timestamp)) {
        const double delta = timestamp - *lastLinkTimestamp;
        // A backwards or non-finite stamp never makes a negative or huge step.
        if (std::isfinite(delta) && delta >= 0) dt = delta;
    }
    if (std::isfinite(timestamp)) lastLinkTimestamp = timestamp;
    return clampStep(dt);
}

MacDisplayLinkWatchdog::Action MacDisplayLinkWatchdog::check(bool displayLinkActive, double now) {
    if (!displayLinkActive) return Action::none;
    const double last = lastCallbackUptime.value_or(startedAtUptime);
    if (now - last <= kSilenceSeconds) return Action::none;
    if (rebuildAttempts == 0) {
        rebuildAttempts = 1;
        return Action::rebuildDisplayLink;
    }
    return Action::fallbackToTimer;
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
    if (isRunning()) {
        setMode(mode);
        return hasLink();
    }
    mode_ = mode;
    lowPowerAccumulatedDt_ = 0;
    const double now = loop_.uptimeSeconds();
    std::weak_ptr<bool> alive = alive_;
    auto link = links_ ? links_(motionClockFramesPerSecond(mode), [this, alive](const MotionFrame& frame) {
        if (alive.lock()) handleDisplayLink(frame);
    })
                       : nullptr;
    if (!link) {
        startFallbackTimer(mode, onTick_);
        return false;
    }
    watchdog_.start(now);
    link_ = std::move(link);
    return true;
}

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
    watchdog_.fullReset();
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
    if (watchdog_.lastLinkTimestamp) {
        const double delta = frame.timestamp - *watchdog_.lastLinkTimestamp;
        if (std::isfinite(delta) && delta >= 0) rawDelta = delta;
    }
    const double dt = watchdog_.frameDelta(frame.timestamp, frame.duration, frame.now);
    double lead = frame.targetTimestamp - frame.now;
    lead = std::isfinite(lead) ? std::clamp(lead, 0.0, kMaxMotionStepSeconds) : 0.0;
    if (!onTick_) return;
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
