#include "wellness/MacIdleMonitor.hpp"

#include <cmath>

#include "platform/SystemIdle.hpp"

namespace nappaw {

MacIdleMonitor::MacIdleMonitor(RunLoop& loop, SystemIdle& idle) : loop_(loop), idle_(idle) {}

void MacIdleMonitor::start() {
    tick();
    if (timer_.active()) return;
    timer_ = loop_.scheduleRepeating(kPollSeconds, [this] { tick(); }, kPollToleranceSeconds);
}

void MacIdleMonitor::stop() { timer_.cancel(); }

void MacIdleMonitor::setPausedUntil(std::optional<std::int64_t> untilMillis, std::int64_t nowMillis) {
    // A pause already over is no pause.
    if (untilMillis && *untilMillis <= nowMillis) untilMillis.reset();
    pausedUntil_ = untilMillis;
}

void MacIdleMonitor::tick() {
    const bool available = idle_.available();
    const SystemIdle::Reading reading = available ? idle_.read() : SystemIdle::Reading{};
    const auto& seconds = reading.idleSeconds;
    // A backend may answer garbage; the idle time is never negative or unbounded.
    const bool readable = seconds && std::isfinite(*seconds) && *seconds >= 0;
    usingCoarseFallback_.set(!readable);
    idleSeconds_.set(readable ? *seconds : 0.0);
    isScreenAsleep_.set(available && reading.screenSaverActive);
}

}  // namespace nappaw
