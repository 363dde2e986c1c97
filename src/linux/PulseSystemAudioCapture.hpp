#pragma once
// The system-audio level through a PulseAudio client (PipeWire serves the same protocol):
// a recording of the default output's monitor, reduced by the server to a few peaks a
// second, read on the client library's own thread. One connection, made on the first ask and
// kept, follows the server's default output; the main thread never waits for the server.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/SystemAudioCapture.hpp"

namespace nappaw {

class PulseSystemAudioCapture final : public SystemAudioCapture {
public:
    // A local server answers in milliseconds; one that has not told us its default output
    // within this is taken for none.
    static constexpr double kAnswerSeconds = 1.0;
    // How long after losing (or never reaching) the server it is looked for again.
    static constexpr double kLookAgainSeconds = 10.0;
    // Peaks per second, each the largest magnitude of 1/25 s of sound, computed by the server.
    static constexpr int kPeaksPerSecond = 25;
    // Peaks per delivery: every 0.12 s, fresher than the 0.25 s after which the world takes a
    // peak for silence, at a third of the wake-ups (here and in the server) of one per peak.
    static constexpr int kPeaksPerFragment = 3;

    // server: an address as PULSE_SERVER takes it ("unix:/run/user/1000/pulse/native");
    // empty: the client library's own lookup (environment, client.conf, the session's socket).
    // A server is never started on demand.
    explicit PulseSystemAudioCapture(std::string server = {});
    ~PulseSystemAudioCapture() override;
    PulseSystemAudioCapture(const PulseSystemAudioCapture&) = delete;
    PulseSystemAudioCapture& operator=(const PulseSystemAudioCapture&) = delete;

    // The peak of one fragment the server hands over: the largest magnitude of its float
    // samples (a trailing partial sample is ignored, NaN never wins); 0 for a hole (no data)
    // or an empty fragment. Not clamped: clipped sound may read above 1.
    static float fragmentPeak(const void* data, std::size_t bytes);

    bool available() override;
    std::expected<void, SystemAudioCaptureError> start(PeakSink sink) override;
    void stop() override;
    void setAvailabilityObserver(std::function<void()> changed) override;

private:
    class Connection;

    std::unique_ptr<Connection> connection_;
};

}  // namespace nappaw
