#pragma once
// The shared system-audio peak meter: listens through the capture backend to what the
// desktop plays and keeps the last peak with the uptime it arrived at. Peaks are written on
// the capture's thread and read on the main actor, both under the sample lock, which is
// held only to copy two numbers. Starting and stopping happen under the lifecycle lock, so
// a start and a stop never interleave.
#include <atomic>
#include <functional>
#include <mutex>

namespace nappaw {

class SystemAudioCapture;

class MacSystemAudioMeter {
public:
    struct Sample {
        double peak01 = 0;            // the last peak, 0 … 1
        double lastSampleUptime = 0;  // when it arrived; 0: never
        friend bool operator==(const Sample&, const Sample&) = default;
    };
    using LifecycleLock = std::unique_lock<std::mutex>;
    // Uptime seconds on the main run loop's clock. Read on the capture's thread, so it must
    // be safe to call from any thread.
    using UptimeClock = std::function<double()>;

    MacSystemAudioMeter(SystemAudioCapture& capture, UptimeClock uptime);
    // Stops a running capture.
    ~MacSystemAudioMeter();
    MacSystemAudioMeter(const MacSystemAudioMeter&) = delete;
    MacSystemAudioMeter& operator=(const MacSystemAudioMeter&) = delete;

    // Held around start and stop.
    [[nodiscard]] LifecycleLock lockLifecycle();
    bool isRunning() const { return running_.load(); }
    // Starts listening; false when the backend refused (the reason is logged). A running
    // meter stays running. `held` must hold this meter's lifecycle lock.
    bool start(const LifecycleLock& held);
    // Stops listening (nothing when not running). `held` as for start.
    void stop(const LifecycleLock& held);

    // Whether there is anything to listen to: a sound server with a default output. Answers
    // from the backend's last look, without waiting.
    bool isSupported();
    // `changed` is called on the backend's thread when isSupported() may answer differently;
    // it must only post to the main actor.
    void setSupportObserver(std::function<void()> changed);

    Sample sample() const;
    void setSample(Sample sample);

private:
    bool holds(const LifecycleLock& held) const { return held.owns_lock() && held.mutex() == &lifecycleLock_; }
    void record(double peak);

    SystemAudioCapture& capture_;
    UptimeClock uptime_;
    std::mutex lifecycleLock_;
    std::atomic<bool> running_{false};
    mutable std::mutex sampleLock_;
    Sample sample_;
};

}  // namespace nappaw
