#include "linux/PulseSystemAudioCapture.hpp"

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <type_traits>

namespace nappaw {

namespace {

using Clock = std::chrono::steady_clock;
using Error = SystemAudioCaptureError;

Clock::time_point deadlineIn(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// One client connection on its own threaded main loop. The library calls back on that
// thread with its lock held; the callbacks copy what they learn under `mutex_` and wake the
// main thread, which waits with a deadline and takes the library's lock only to issue calls.
class PulseSystemAudioCapture::Connection {
public:
    static std::expected<std::unique_ptr<Connection>, Error> open(const std::string& server,
                                                                  Clock::time_point deadline) {
        std::unique_ptr<Connection> c(new Connection());
        if (!c->loop_) return std::unexpected(Error::noServer);
        c->context_ = pa_context_new(pa_threaded_mainloop_get_api(c->loop_), "Lumaro");
        if (!c->context_) return std::unexpected(Error::noServer);
        pa_context_set_state_callback(c->context_, &Connection::contextStateChanged, c.get());
        if (pa_threaded_mainloop_start(c->loop_) < 0) return std::unexpected(Error::noServer);
        c->loopStarted_ = true;
        {
            Locked pa(c->loop_);
            if (pa_context_connect(c->context_, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                                   nullptr) < 0) {
                return std::unexpected(Error::noServer);
            }
        }
        const bool ready = c->waitFor(deadline, [&] {
            return c->contextState_ == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(c->contextState_);
        });
        if (!ready || c->locked([&] { return c->contextState_; }) != PA_CONTEXT_READY) {
            return std::unexpected(Error::noServer);
        }
        return c;
    }

    ~Connection() {
        if (loop_) {
            if (loopStarted_) pa_threaded_mainloop_lock(loop_);
            if (stream_) {
                pa_stream_set_read_callback(stream_, nullptr, nullptr);
                pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pa_stream_disconnect(stream_);
                pa_stream_unref(stream_);
            }
            if (context_) {
                pa_context_set_state_callback(context_, nullptr, nullptr);
                pa_context_disconnect(context_);
                pa_context_unref(context_);
            }
            if (loopStarted_) {
                pa_threaded_mainloop_unlock(loop_);
                // Joins the library's thread: no callback runs after this.
                pa_threaded_mainloop_stop(loop_);
            }
            pa_threaded_mainloop_free(loop_);
        }
    }

    // The monitor source of the server's default output.
    std::expected<std::string, Error> defaultMonitor(Clock::time_point deadline) {
        {
            Locked pa(loop_);
            pa_operation* op = pa_context_get_server_info(context_, &Connection::serverInfo, this);
            if (!op) return std::unexpected(Error::noServer);
            pa_operation_unref(op);
        }
        if (!waitFor(deadline, [&] { return serverInfoDone_ || failed_; }) || failed_) {
            return std::unexpected(Error::noServer);
        }
        const std::string sink = locked([&] { return defaultSink_; });
        if (sink.empty()) return std::unexpected(Error::noDefaultOutput);
        {
            Locked pa(loop_);
            pa_operation* op = pa_context_get_sink_info_by_name(context_, sink.c_str(), &Connection::sinkInfo, this);
            if (!op) return std::unexpected(Error::noDefaultOutput);
            pa_operation_unref(op);
        }
        if (!waitFor(deadline, [&] { return sinkInfoDone_ || failed_; }) || failed_) {
            return std::unexpected(Error::noServer);
        }
        std::string monitor = locked([&] { return monitor_; });
        if (monitor.empty()) return std::unexpected(Error::noDefaultOutput);
        return monitor;
    }

    // Records the source's peaks into the sink until the connection goes.
    std::expected<void, Error> record(const std::string& source, PeakSink sink, Clock::time_point deadline) {
        {
            Locked pa(loop_);
            sink_ = std::move(sink);
            const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(kPeaksPerSecond), 1};
            stream_ = pa_stream_new(context_, "Lumaro audio level", &spec, nullptr);
            if (!stream_) return std::unexpected(Error::refused);
            pa_stream_set_state_callback(stream_, &Connection::streamStateChanged, this);
            pa_stream_set_read_callback(stream_, &Connection::readable, this);
            // One peak per fragment, computed by the server; the meter must neither keep an
            // idle output awake nor follow the stream elsewhere when the output goes.
            pa_buffer_attr attr;
            attr.maxlength = static_cast<std::uint32_t>(-1);
            attr.tlength = static_cast<std::uint32_t>(-1);
            attr.prebuf = static_cast<std::uint32_t>(-1);
            attr.minreq = static_cast<std::uint32_t>(-1);
            attr.fragsize = static_cast<std::uint32_t>(kPeaksPerFragment * sizeof(float));
            const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                                              PA_STREAM_DONT_MOVE |
                                                              PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
            if (pa_stream_connect_record(stream_, source.c_str(), &attr, flags) < 0) {
                return std::unexpected(Error::refused);
            }
        }
        const bool settled = waitFor(deadline, [&] {
            return streamState_ == PA_STREAM_READY || !PA_STREAM_IS_GOOD(streamState_) || failed_;
        });
        if (!settled || locked([&] { return streamState_; }) != PA_STREAM_READY || failed_) {
            return std::unexpected(Error::refused);
        }
        return {};
    }

    bool healthy() const { return !failed_.load(); }

private:
    // The library's lock, held while the main thread issues calls.
    struct Locked {
        explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
        ~Locked() { pa_threaded_mainloop_unlock(loop_); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        pa_threaded_mainloop* loop_;
    };

    Connection() : loop_(pa_threaded_mainloop_new()) {}

    template <class Pred>
    bool waitFor(Clock::time_point deadline, Pred pred) {
        std::unique_lock lock(mutex_);
        return wake_.wait_until(lock, deadline, pred);
    }

    template <class F>
    std::invoke_result_t<F> locked(F read) {
        std::lock_guard lock(mutex_);
        return read();
    }

    template <class F>
    void update(F change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        wake_.notify_all();
    }

    static void contextStateChanged(pa_context* context, void* self) {
        auto* c = static_cast<Connection*>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        c->update([&] {
            c->contextState_ = state;
            if (!PA_CONTEXT_IS_GOOD(state)) c->failed_ = true;
        });
    }

    static void streamStateChanged(pa_stream* stream, void* self) {
        auto* c = static_cast<Connection*>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        c->update([&] {
            c->streamState_ = state;
            if (!PA_STREAM_IS_GOOD(state)) c->failed_ = true;
        });
    }

    static void serverInfo(pa_context*, const pa_server_info* info, void* self) {
        auto* c = static_cast<Connection*>(self);
        c->update([&] {
            if (info && info->default_sink_name) c->defaultSink_ = info->default_sink_name;
            c->serverInfoDone_ = true;
        });
    }

    static void sinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
        auto* c = static_cast<Connection*>(self);
        c->update([&] {
            if (eol == 0 && info && info->monitor_source_name) c->monitor_ = info->monitor_source_name;
            if (eol != 0) c->sinkInfoDone_ = true;
        });
    }

    static void readable(pa_stream* stream, std::size_t, void* self) {
        auto* c = static_cast<Connection*>(self);
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0) {
                c->update([&] { c->failed_ = true; });
                return;
            }
            if (bytes == 0) return;
            // A hole (no data) is a stretch of silence: it reads 0, as the sink plays nothing.
            const float peak = fragmentPeak(data, bytes);
            pa_stream_drop(stream);
            if (c->sink_) c->sink_(peak);
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    bool loopStarted_ = false;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    PeakSink sink_;  // set before the stream exists, read on the library's thread

    std::mutex mutex_;
    std::condition_variable wake_;
    pa_context_state_t contextState_ = PA_CONTEXT_UNCONNECTED;
    pa_stream_state_t streamState_ = PA_STREAM_UNCONNECTED;
    bool serverInfoDone_ = false;
    bool sinkInfoDone_ = false;
    std::string defaultSink_;
    std::string monitor_;
    std::atomic<bool> failed_{false};
};

float PulseSystemAudioCapture::fragmentPeak(const void* data, std::size_t bytes) {
    if (!data) return 0;
    const auto* samples = static_cast<const float*>(data);
    float peak = 0;
    for (std::size_t i = 0; i < bytes / sizeof(float); ++i) {
        const float v = std::fabs(samples[i]);
        if (v > peak) peak = v;  // a NaN never wins
    }
    return peak;
}

PulseSystemAudioCapture::PulseSystemAudioCapture(std::string server) : server_(std::move(server)) {}

PulseSystemAudioCapture::~PulseSystemAudioCapture() { stop(); }

bool PulseSystemAudioCapture::available() {
    if (running_) return running_->healthy();
    const auto now = Clock::now();
    if (!lastLook_ || now - lastLookAt_ >= std::chrono::duration<double>(kLookAgainSeconds)) {
        const auto deadline = deadlineIn(kAnswerSeconds);
        auto connection = Connection::open(server_, deadline);
        lastLook_ = connection && (*connection)->defaultMonitor(deadline).has_value();
        lastLookAt_ = Clock::now();
    }
    return *lastLook_;
}

std::expected<void, SystemAudioCaptureError> PulseSystemAudioCapture::start(PeakSink sink) {
    stop();
    const auto deadline = deadlineIn(kAnswerSeconds);
    auto connection = Connection::open(server_, deadline);
    if (!connection) return std::unexpected(connection.error());
    auto monitor = (*connection)->defaultMonitor(deadline);
    if (!monitor) return std::unexpected(monitor.error());
    if (auto recording = (*connection)->record(*monitor, std::move(sink), deadline); !recording) {
        return std::unexpected(recording.error());
    }
    running_ = std::move(*connection);
    return {};
}

void PulseSystemAudioCapture::stop() {
    if (!running_) return;
    running_.reset();
    // What the server offers may have changed while we listened: look again when asked.
    lastLook_.reset();
}

}  // namespace nappaw
