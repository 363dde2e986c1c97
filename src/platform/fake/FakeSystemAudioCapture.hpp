#pragma once
// A sound server set by the test: whether it is there, whether it accepts a capture, and
// peaks delivered when the test says (on the test's thread).
#include <functional>
#include <optional>

#include "platform/SystemAudioCapture.hpp"

namespace nappaw {

class FakeSystemAudioCapture final : public SystemAudioCapture {
public:
    bool isAvailable = true;
    // Set: the next starts fail with it.
    std::optional<SystemAudioCaptureError> startError;
    int availabilityChecks = 0;
    int starts = 0;  // accepted and refused
    int stops = 0;   // of a running capture

    bool available() override;
    std::expected<void, SystemAudioCaptureError> start(PeakSink sink) override;
    void stop() override;
    void setAvailabilityObserver(std::function<void()> changed) override;

    bool isCapturing() const { return static_cast<bool>(sink_); }
    // Hands one peak to the running capture's sink; false when none runs.
    bool deliver(double peak);
    // Tells the observer that availability may have changed, as a backend's thread does;
    // false when none is set.
    bool notifyAvailabilityChanged();

private:
    PeakSink sink_;
    std::function<void()> availabilityChanged_;
};

}  // namespace nappaw
