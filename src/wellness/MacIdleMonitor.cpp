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

void MacIdleMonitor::tick() {
    const auto seconds = idle_.available() ? idle_.idleSeconds() : std::nullopt;
    // A backend may answer garbage; the idle time is never negative or unbounded.
    const bool readable = seconds && std::isfinite(*seconds) && *seconds >= 0;
    usingCoarseFallback_.set(!readable);
    idleSeconds_.set(readable ? *seconds : 0.0);
    isScreenAsleep_.set(idle_.available() && idle_.screenSaverActive());
}

}  // namespace nappaw
