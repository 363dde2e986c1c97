#pragma once
// What the desktop's speakers play, heard as a stream of peak levels: the sound server's
// monitor of its default output. One capture at a time; the peaks arrive on the backend's
// own thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <string_view>

namespace nappaw {

enum class SystemAudioCaptureError : std::uint8_t {
    noServer,         // no sound server answered in time
    noDefaultOutput,  // the server has no default output to listen to
    refused,          // the server would not record its output's monitor
};

std::string_view caseName(SystemAudioCaptureError error);

class SystemAudioCapture {
public:
    // Called on the backend's thread with the peak of each short block of sound, 0 … 1
    // for sound within full scale (a backend may report more for clipped sound).
    using PeakSink = std::function<void(double peak)>;

    virtual ~SystemAudioCapture() = default;

    // Main actor, never waits for the server. Whether a sound server with a default output
    // can be listened to, as the backend last saw it; while a capture runs, whether it still
    // records. Cheap enough for every frame. The first ask sets the backend looking; until
    // its answer the capture is unavailable, and the observer hears when that changes.
    virtual bool available() = 0;
    // Main actor, never waits for the server. Starts listening to what the last look found,
    // or fails at once when it found nothing; a refusal that comes later shows as
    // available() turning false. The sink is called until stop(). A second start stops the
    // first.
    virtual std::expected<void, SystemAudioCaptureError> start(PeakSink sink) = 0;
    // Main actor. Stops listening; once it returns the sink is not called again.
    virtual void stop() = 0;
    // Main actor. `changed` is called on the backend's thread whenever available() may
    // answer differently, never after it was replaced or the backend went; it must not call
    // back into the backend (post to the main actor instead).
    virtual void setAvailabilityObserver(std::function<void()> changed) = 0;
};

}  // namespace nappaw
