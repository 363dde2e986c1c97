#pragma once
// The system-audio level through a PulseAudio client (PipeWire serves the same protocol):
// a recording of the default output's monitor, reduced by the server to a few peaks a
// second, read on the client library's own thread.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/SystemAudioCapture.hpp"

namespace nappaw {

class PulseSystemAudioCapture final : public SystemAudioCapture {
public:
    // A local server answers in milliseconds; one that does not must not hold the pet up.
    static constexpr double kAnswerSeconds = 1.0;
    // How long a look at the server is trusted before available() looks again.
    static constexpr double kLookAgainSeconds = 10.0;
    // Peaks per second: several per poll of the world (ten a second), so one is always fresh.
    static constexpr int kPeaksPerSecond = 25;

    // server: an address as PULSE_SERVER takes it ("unix:/run/user/1000/pulse/native");
    // empty: the client library's own lookup (environment, client.conf, the session's socket).
    // A server is never started on demand.
    explicit PulseSystemAudioCapture(std::string server = {});
    ~PulseSystemAudioCapture() override;
    PulseSystemAudioCapture(const PulseSystemAudioCapture&) = delete;
    PulseSystemAudioCapture& operator=(const PulseSystemAudioCapture&) = delete;

    bool available() override;
    std::expected<void, SystemAudioCaptureError> start(PeakSink sink) override;
    void stop() override;

private:
    class Connection;

    std::string server_;
    std::unique_ptr<Connection> running_;
    std::optional<bool> lastLook_;
    std::chrono::steady_clock::time_point lastLookAt_;
};

}  // namespace nappaw
