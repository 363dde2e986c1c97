#include "linux/PulseSystemAudioCapture.hpp"

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <sys/time.h>

namespace nappaw {

namespace {

using Error = SystemAudioCaptureError;

}  // namespace

// One client connection on its own threaded main loop. Everything below is touched only
// under the library's lock: its thread holds it while it calls back (never while it waits
// for the server), the main thread takes it for a moment to read or to issue a call. So the
// main thread never waits on the server; what the server says arrives in callbacks.
class PulseSystemAudioCapture::Connection {
public:
    explicit Connection(std::string server) : server_(std::move(server)), loop_(pa_threaded_mainloop_new()) {
        if (loop_) api_ = pa_threaded_mainloop_get_api(loop_);
    }

    ~Connection() {
        if (!loop_) return;
        if (loopStarted_) pa_threaded_mainloop_lock(loop_);
        {
            const std::lock_guard held(state_);
            observer_ = nullptr;
            dropStream();
            dropTimer();
            dropContext();
        }
        if (loopStarted_) {
            pa_threaded_mainloop_unlock(loop_);
            // Joins the library's thread: no callback runs after this.
            pa_threaded_mainloop_stop(loop_);
        }
        pa_threaded_mainloop_free(loop_);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool available() {
        if (!begin()) return false;
        Locked pa(loop_);
        const std::lock_guard held(state_);
        lastAnswer_ = answer();
        return lastAnswer_;
    }

    std::expected<void, Error> record(PeakSink sink) {
        if (!begin()) return std::unexpected(Error::noServer);
        Locked pa(loop_);
        const std::lock_guard held(state_);
        switch (look_) {
            case Look::waiting:
            case Look::noServer: return std::unexpected(Error::noServer);
            case Look::noDefaultOutput: return std::unexpected(Error::noDefaultOutput);
            case Look::ready: break;
        }
        if (monitor_ == refusedMonitor_) return std::unexpected(Error::refused);
        recording_ = true;
        sink_ = std::move(sink);
        openStream();
        if (!stream_) {
            stopRecordingLocked();
            return std::unexpected(Error::refused);
        }
        lastAnswer_ = answer();
        return {};
    }

    void stopRecording() {
        if (!loopStarted_) return;
        Locked pa(loop_);
        const std::lock_guard held(state_);
        stopRecordingLocked();
        lastAnswer_ = answer();
    }

    void setObserver(std::function<void()> changed) {
        if (!loopStarted_) {
            observer_ = std::move(changed);
            return;
        }
        Locked pa(loop_);
        const std::lock_guard held(state_);
        observer_ = std::move(changed);
    }

private:
    // What the last look at the server found.
    enum class Look : std::uint8_t {
        waiting,          // no answer yet
        noServer,         // none answered in time, or it went
        noDefaultOutput,  // it answered, with no default output
        ready,            // the default output's monitor is monitor_
    };
    enum class Wait : std::uint8_t { answer, lookAgain };

    // The library's lock, as the main thread takes it. The library's thread holds it while it
    // calls back; the state below is also held under state_, which every entry takes after
    // it (re-entered when a library call made inside calls back at once), so that the thread
    // sanitizer, which cannot see the library's own lock, sees the hand-over.
    struct Locked {
        explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
        ~Locked() { pa_threaded_mainloop_unlock(loop_); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        pa_threaded_mainloop* loop_;
    };

    // Main thread: starts the library's thread and the first connection, once.
    bool begin() {
        if (loopStarted_) return true;
        if (!loop_ || startFailed_) return false;
        if (pa_threaded_mainloop_start(loop_) < 0) {
            startFailed_ = true;
            return false;
        }
        loopStarted_ = true;
        Locked pa(loop_);
        const std::lock_guard held(state_);
        connect();
        return true;
    }

    bool answer() const {
        switch (look_) {
            case Look::waiting:
            case Look::noServer:
            case Look::noDefaultOutput: return false;
            case Look::ready: return monitor_ != refusedMonitor_;
        }
        return false;
    }

    // Library thread, after what the server said changed the answer: tells the observer.
    void answerMayHaveChanged() {
        const bool now = answer();
        if (now == lastAnswer_) return;
        lastAnswer_ = now;
        if (observer_) observer_();
    }

    // The connection is asked for at once and returns; the server's answers come back in
    // contextStateChanged, and one that has said nothing in time is taken for none.
    void connect() {
        dropContext();
        context_ = pa_context_new(api_, "Lumaro");
        if (!context_) {
            lost();
            return;
        }
        pa_context_set_state_callback(context_, &Connection::contextStateChanged, this);
        pa_context_set_subscribe_callback(context_, &Connection::serverChanged, this);
        if (pa_context_connect(context_, server_.empty() ? nullptr : server_.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                               nullptr) < 0) {
            lost();
            return;
        }
        armTimer(kAnswerSeconds, Wait::answer);
    }

    // The server went, refused us or did not answer in time: nothing to listen to until a
    // later look finds it again.
    void lost() {
        dropStream();
        dropContext();
        monitor_.clear();
        refusedMonitor_.clear();
        look_ = Look::noServer;
        armTimer(kLookAgainSeconds, Wait::lookAgain);
        answerMayHaveChanged();
    }

    // Asks which output is the default and then its monitor; again whenever the server says
    // something of its own changed (an output plugged in or chosen in the sound settings).
    void lookAtDefaultOutput() {
        pa_operation* op = pa_context_get_server_info(context_, &Connection::serverInfo, this);
        if (!op) {
            lost();
            return;
        }
        pa_operation_unref(op);
    }

    void found(const std::string& monitor) {
        dropTimer();
        if (monitor != monitor_) refusedMonitor_.clear();
        monitor_ = monitor;
        look_ = Look::ready;
        // The stream moves with the default output; it is never left on the old one.
        if (recording_ && (!stream_ || streamSource_ != monitor_) && monitor_ != refusedMonitor_) openStream();
        answerMayHaveChanged();
    }

    void noDefaultOutput() {
        dropTimer();
        dropStream();
        monitor_.clear();
        refusedMonitor_.clear();
        look_ = Look::noDefaultOutput;
        answerMayHaveChanged();
    }

    void openStream() {
        dropStream();
        streamSource_ = monitor_;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(kPeaksPerSecond), 1};
        stream_ = pa_stream_new(context_, "Lumaro audio level", &spec, nullptr);
        if (!stream_) return;
        pa_stream_set_state_callback(stream_, &Connection::streamStateChanged, this);
        pa_stream_set_read_callback(stream_, &Connection::readable, this);
        // One peak per fragment, computed by the server; the meter must not keep an idle output
        // awake. The server never moves the stream elsewhere (a microphone) when the output
        // goes: we follow the default output's monitor ourselves.
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(-1);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(kPeaksPerFragment * sizeof(float));
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                                          PA_STREAM_DONT_MOVE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
        if (pa_stream_connect_record(stream_, streamSource_.c_str(), &attr, flags) < 0) dropStream();
    }

    void stopRecordingLocked() {
        recording_ = false;
        dropStream();
        sink_ = nullptr;
        streamSource_.clear();
    }

    void dropStream() {
        if (!stream_) return;
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    void dropContext() {
        if (!context_) return;
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }

    void armTimer(double seconds, Wait wait) {
        dropTimer();
        wait_ = wait;
        timeval at{};
        pa_gettimeofday(&at);
        pa_timeval_add(&at, static_cast<pa_usec_t>(seconds * PA_USEC_PER_SEC));
        timer_ = api_->time_new(api_, &at, &Connection::timerFired, this);
    }

    void dropTimer() {
        if (!timer_) return;
        api_->time_free(timer_);
        timer_ = nullptr;
    }

    static void timerFired(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        auto* c = static_cast<Connection*>(self);
        const std::lock_guard held(c->state_);
        c->dropTimer();
        switch (c->wait_) {
            case Wait::answer: c->lost(); return;
            case Wait::lookAgain: c->connect(); return;
        }
    }

    static void contextStateChanged(pa_context* context, void* self) {
        auto* c = static_cast<Connection*>(self);
        const std::lock_guard held(c->state_);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            pa_operation* op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr);
            if (op) pa_operation_unref(op);
            c->lookAtDefaultOutput();
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            c->lost();
        }
    }

    static void serverChanged(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self) {
        auto* c = static_cast<Connection*>(self);
        const std::lock_guard held(c->state_);
        c->lookAtDefaultOutput();
    }

    static void serverInfo(pa_context* context, const pa_server_info* info, void* self) {
        auto* c = static_cast<Connection*>(self);
        const std::lock_guard held(c->state_);
        if (!info) {
            c->lost();
            return;
        }
        if (!info->default_sink_name || !*info->default_sink_name) {
            c->noDefaultOutput();
            return;
        }
        c->sinkMonitor_.clear();
        pa_operation* op = pa_context_get_sink_info_by_name(context, info->default_sink_name, &Connection::sinkInfo, c);
        if (!op) {
            c->lost();
            return;
        }
        pa_operation_unref(op);
    }

    static void sinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
        auto* c = static_cast<Connection*>(self);
        const std::lock_guard held(c->state_);
        if (eol == 0) {
            if (info && info->monitor_source_name) c->sinkMonitor_ = info->monitor_source_name;
            return;
        }
        // The end of the answer, or an error (the output went meanwhile: a newer look follows).
        if (c->sinkMonitor_.empty()) {
            c->noDefaultOutput();
        } else {
            c->found(c->sinkMonitor_);
        }
    }

    static void streamStateChanged(pa_stream* stream, void* self) {
        auto* c = static_cast<Connection*>(self);
        const std::lock_guard held(c->state_);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) return;
        // The server would not record this monitor, or killed the stream as its output went:
        // not again on this monitor; a new default output is tried afresh.
        c->refusedMonitor_ = c->streamSource_;
        c->answerMayHaveChanged();
    }

    static void readable(pa_stream* stream, std::size_t, void* self) {
        auto* c = static_cast<Connection*>(self);
        const std::lock_guard held(c->state_);
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
            // A hole (no data) is a stretch of silence: it reads 0, as the sink plays nothing.
            const float peak = fragmentPeak(data, bytes);
            pa_stream_drop(stream);
            if (c->sink_) c->sink_(peak);
        }
    }

    const std::string server_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    bool loopStarted_ = false;  // main thread only
    bool startFailed_ = false;  // main thread only
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* timer_ = nullptr;
    Wait wait_ = Wait::answer;

    Look look_ = Look::waiting;
    std::string monitor_;         // the default output's monitor, when ready
    std::string sinkMonitor_;     // gathered while the sink's answer arrives
    std::string refusedMonitor_;  // a monitor the server would not record (or stopped recording)
    std::string streamSource_;    // what the stream records
    bool recording_ = false;
    PeakSink sink_;
    bool lastAnswer_ = false;
    std::function<void()> observer_;
    std::recursive_mutex state_;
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

PulseSystemAudioCapture::PulseSystemAudioCapture(std::string server)
    : connection_(std::make_unique<Connection>(std::move(server))) {}

PulseSystemAudioCapture::~PulseSystemAudioCapture() = default;

bool PulseSystemAudioCapture::available() { return connection_->available(); }

std::expected<void, SystemAudioCaptureError> PulseSystemAudioCapture::start(PeakSink sink) {
    stop();
    return connection_->record(std::move(sink));
}

void PulseSystemAudioCapture::stop() { connection_->stopRecording(); }

void PulseSystemAudioCapture::setAvailabilityObserver(std::function<void()> changed) {
    connection_->setObserver(std::move(changed));
}

}  // namespace nappaw
