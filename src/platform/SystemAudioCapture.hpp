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

    // Main actor. Whether a sound server with a default output can be listened to; while a
    // capture runs, whether it is still healthy. Cheap enough to ask several times a
    // second: a backend answers from a recent look.
    virtual bool available() = 0;
    // Main actor. Starts listening and returns once the server accepted or refused (within
    // a bounded time); the sink is called until stop(). A second start stops the first.
    virtual std::expected<void, SystemAudioCaptureError> start(PeakSink sink) = 0;
    // Main actor. Stops listening; once it returns the sink is not called again.
    virtual void stop() = 0;
};

}  // namespace nappaw
