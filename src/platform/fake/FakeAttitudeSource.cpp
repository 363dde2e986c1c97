/*
 * Plays attitude samples to the installed handlers, either straight through deliver() or from run
 * loop timers set up by play(). The active flag and deliversSamples gate scripted samples only.
 * stream() and aboutAxis() build the input for a script and touch no state.
 */
#include "platform/fake/FakeAttitudeSource.hpp"

#include <cmath>
#include <numbers>

namespace nappaw {

void FakeAttitudeSource::startUpdates() {
    ++startCalls;
    if (isAvailable) active_ = true;
}

void FakeAttitudeSource::stopUpdates() {
    ++stopCalls;
    active_ = false;
}

void FakeAttitudeSource::deliver(const AttitudeQuaternion& attitude) {
    if (handlers_.onSample) handlers_.onSample(attitude);
}

void FakeAttitudeSource::connect() {
    if (handlers_.onConnect) handlers_.onConnect();
}

void FakeAttitudeSource::disconnect() {
    if (handlers_.onDisconnect) handlers_.onDisconnect();
}

void FakeAttitudeSource::play(RunLoop& loop, std::vector<ScriptedSample> script) {
    scriptTimers_.clear();
    scriptTimers_.reserve(script.size());
    for (const auto& sample : script) {
        // The flags are read when the timer fires, so a sample due while updates are stopped is
        // dropped, not kept for a restart.
        scriptTimers_.push_back(loop.schedule(sample.atSeconds, [this, attitude = sample.attitude] {
            if (active_ && deliversSamples) deliver(attitude);
        }));
    }
}

std::vector<FakeAttitudeSource::ScriptedSample> FakeAttitudeSource::stream(
    double everySeconds, double forSeconds, const std::function<AttitudeQuaternion(double)>& attitudeAt) {
    std::vector<ScriptedSample> script;
    if (!(everySeconds > 0) || !(forSeconds > 0)) return script;
    // The small addend stops rounding from losing the last sample: 0.3 / 0.1 gives
    // 2.9999999999999996, which would truncate to 2 rather than 3.
    const auto count = static_cast<long>(forSeconds / everySeconds + 1e-9);
    script.reserve(static_cast<std::size_t>(count));
    for (long i = 1; i <= count; ++i) {
        const double at = static_cast<double>(i) * everySeconds;
        script.push_back({at, attitudeAt(at)});
    }
    return script;
}

AttitudeQuaternion FakeAttitudeSource::aboutAxis(double ax, double ay, double az, double angleDeg) {
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    if (length <= 0) return {};
    // Dividing by 360 halves the angle as well as converting it: 90 degrees gives pi/4.
    const double half = angleDeg * std::numbers::pi / 360.0;
    const double s = std::sin(half) / length;
    return {ax * s, ay * s, az * s, std::cos(half)};
}

}  // namespace nappaw
