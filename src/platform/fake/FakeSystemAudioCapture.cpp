/*
 * Keeps at most one sink as the running capture: start stores it, deliver calls it directly, and
 * stop clears it. The counters record calls for the test to check.
 */
#include "platform/fake/FakeSystemAudioCapture.hpp"

namespace nappaw {

bool FakeSystemAudioCapture::available() {
    ++availabilityChecks;
    return isAvailable;
}

std::expected<void, SystemAudioCaptureError> FakeSystemAudioCapture::start(PeakSink sink) {
    ++starts;
    // Restarting counts as a stop of the running capture, and a start that is then refused leaves
    // nothing running.
    stop();
    if (startError) return std::unexpected(*startError);
    if (!isAvailable) return std::unexpected(SystemAudioCaptureError::noServer);
    sink_ = std::move(sink);
    return {};
}

void FakeSystemAudioCapture::stop() {
    if (!sink_) return;
    ++stops;
    sink_ = nullptr;
}

void FakeSystemAudioCapture::setAvailabilityObserver(std::function<void()> changed) {
    availabilityChanged_ = std::move(changed);
}

bool FakeSystemAudioCapture::notifyAvailabilityChanged() {
    if (!availabilityChanged_) return false;
    availabilityChanged_();
    return true;
}

bool FakeSystemAudioCapture::deliver(double peak) {
    if (!sink_) return false;
    sink_(peak);
    return true;
}

}  // namespace nappaw
