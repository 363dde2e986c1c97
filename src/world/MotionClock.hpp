#pragma once
// The clock of the pet's motion loop. X11 has no display link, so the "display link" here is
// a frame source: precise run-loop timer ticks at the mode's frame rate, each stamped with
// the uptime, the frame's duration and the time of the next frame. A watchdog rebuilds a
// link that falls silent and then falls back to a plain repeating timer, as a display link
// would be handled. Main actor only.
#include <functional>
#include <memory>

#include "base/RunLoop.hpp"
#include "typing/MotionClockTypes.hpp"

namespace nappaw {

// Longest step the world is ever given; a long pause replays as one short step.
inline constexpr double kMaxMotionStepSeconds = MacDisplayLinkWatchdog::kMaxStepSeconds;

struct MotionFrame {
    double timestamp = 0;        // uptime of this frame
    double duration = 0;         // expected length of one frame
    double targetTimestamp = 0;  // uptime at which the next frame shows
    double now = 0;              // uptime when the callback runs
};

// One running frame source. Dropping it stops it.
class MotionFrameLink {
public:
    virtual ~MotionFrameLink() = default;
    virtual void setFramesPerSecond(double fps) = 0;
};

// Makes a link ticking at fps; nullptr when no display can drive one.
using MotionFrameLinkFactory =
    std::function<std::unique_ptr<MotionFrameLink>(double fps, std::function<void(const MotionFrame&)> onFrame)>;

// The default link: a repeating run-loop timer, without tolerance at animation rates (the
// resting rates may move a little to share a wake-up). Like a display link it never ticks
// faster than the screen shows frames: screenFramesPerSecond, asked whenever a rate is set,
// caps it (none, or an answer below 1: no rate known, no cap).
MotionFrameLinkFactory runLoopFrameLinks(RunLoop& loop, std::function<double()> screenFramesPerSecond = {});

class MotionDisplayLinkDriver {
public:
    using Tick = std::function<void(double dt, double lead)>;

    MotionDisplayLinkDriver(RunLoop& loop, MotionFrameLinkFactory links);
    MotionDisplayLinkDriver(const MotionDisplayLinkDriver&) = delete;
    MotionDisplayLinkDriver& operator=(const MotionDisplayLinkDriver&) = delete;

    // True when a link (not the fallback timer) now runs.
    bool start(MotionClockMode mode, Tick onTick);
    void setMode(MotionClockMode mode);
    void stop();
    void startFallbackTimer(MotionClockMode mode, Tick onTick);
    // Drops both sources and starts a new link in the current mode (watchdog rebuild),
    // keeping the rebuild count.
    bool rebuildLink(Tick onTick);

    bool isRunning() const { return link_ != nullptr || fallbackTimer_.active(); }
    bool hasLink() const { return link_ != nullptr; }
    bool hasFallbackTimer() const { return fallbackTimer_.active(); }
    MotionClockMode mode() const { return mode_; }
    MacDisplayLinkWatchdog& watchdog() { return watchdog_; }
    const MacDisplayLinkWatchdog& watchdog() const { return watchdog_; }

    // The link's callback.
    void handleDisplayLink(const MotionFrame& frame);

private:
    void fallbackTick();
    void dropSources();

    RunLoop& loop_;
    MotionFrameLinkFactory links_;
    std::unique_ptr<MotionFrameLink> link_;
    TimerHandle fallbackTimer_;
    double lastFallbackUptime_ = 0;
    MacDisplayLinkWatchdog watchdog_;
    Tick onTick_;
    MotionClockMode mode_ = MotionClockMode::stopped;
    double lowPowerAccumulatedDt_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nappaw
