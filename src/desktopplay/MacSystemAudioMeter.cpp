#include "desktopplay/MacSystemAudioMeter.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "base/Log.hpp"
#include "platform/SystemAudioCapture.hpp"

namespace nappaw {

MacSystemAudioMeter::MacSystemAudioMeter(SystemAudioCapture& capture, UptimeClock uptime)
    : capture_(capture), uptime_(std::move(uptime)) {}

MacSystemAudioMeter::~MacSystemAudioMeter() {
    auto held = lockLifecycle();
    stop(held);
}

MacSystemAudioMeter::LifecycleLock MacSystemAudioMeter::lockLifecycle() { return LifecycleLock(lifecycleLock_); }

bool MacSystemAudioMeter::start(const LifecycleLock& held) {
    assert(holds(held));
    if (!holds(held)) return false;
    if (running_.load()) return true;
    auto started = capture_.start([this](double peak) { record(peak); });
    if (!started) {
        logLine("audio meter: cannot listen to the system audio (" + std::string(caseName(started.error())) + ")");
        return false;
    }
    running_.store(true);
    return true;
}

void MacSystemAudioMeter::stop(const LifecycleLock& held) {
    assert(holds(held));
    if (!holds(held) || !running_.load()) return;
    // Once the capture has stopped, no peak arrives any more.
    capture_.stop();
    running_.store(false);
}

bool MacSystemAudioMeter::isSupported() { return capture_.available(); }

void MacSystemAudioMeter::setSupportObserver(std::function<void()> changed) {
    capture_.setAvailabilityObserver(std::move(changed));
}

MacSystemAudioMeter::Sample MacSystemAudioMeter::sample() const {
    std::lock_guard lock(sampleLock_);
    return sample_;
}

void MacSystemAudioMeter::setSample(Sample sample) {
    std::lock_guard lock(sampleLock_);
    sample_ = sample;
}

void MacSystemAudioMeter::record(double peak) {
    // Clipped sound may peak above full scale; a broken block reads as silence.
    const double level = std::isfinite(peak) ? std::clamp(peak, 0.0, 1.0) : 0.0;
    const double at = uptime_();
    std::lock_guard lock(sampleLock_);
    sample_ = {level, at};
}

}  // namespace nappaw
