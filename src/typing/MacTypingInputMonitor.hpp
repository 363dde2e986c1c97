#pragma once
// Tells the typing companion whether the user is typing or using the mouse, without ever
// knowing what is typed: key and mouse activity come as counts and times from the input
// activity source, the pointer and its buttons from a pointer query at each sample.
// Sampling runs on its own repeating timer while the companion only watches, or is driven
// by the world's motion loop (one `sample()` per frame) while the companion is at work.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"

namespace nappaw {

class InputActivitySource;
class PointerState;

struct MacTypingInputSnapshot {
    // Grows by one (wrapping) at every sample whose key count changed since the sample
    // before, however many keys came in between.
    std::uint32_t lastKeyInputTick = 0;
    // Seconds since the last key press; +infinity while none was seen.
    double secondsSinceLastKeyDown = std::numeric_limits<double>::infinity();
    // Seconds since the last key press or mouse event; +infinity while none was seen.
    double secondsSinceLastAnyInput = std::numeric_limits<double>::infinity();
    // Desktop coordinates (root window, origin top-left, y down). Consumers use distances
    // and horizontal positions only.
    Point cursorScreenLocation;
    bool isLeftMouseDown = false;
    bool isRightMouseDown = false;
    // Mouse events seen while the monitor ran, since it was made; wrapping. Consumers take
    // the difference between samples.
    std::uint64_t mouseEventCount = 0;
    friend bool operator==(const MacTypingInputSnapshot&, const MacTypingInputSnapshot&) = default;
};

class MacTypingInputMonitor {
public:
    using SnapshotHandler = std::function<void(const MacTypingInputSnapshot&)>;

    // Faster sampling than one per display frame buys nothing.
    static constexpr double kMinSampleIntervalSeconds = 1.0 / 60.0;
    static constexpr double kInitialSampleIntervalSeconds = 0.25;
    // A sample may take the pointer's last reading while no input has come since, up to this
    // old: a still pointer is not asked about at every sample, and one a program moved shows
    // within this time.
    static constexpr double kPointerReuseSeconds = 1.0;
    // A new rate this close to the current one keeps the running timer.
    static constexpr double kRateSlackSeconds = 0.002;
    // Fast timers get a tight tolerance. A slower one's samples are due on the multiples of
    // its interval in uptime and may wait up to this share of it for another timer's wake-up:
    // watching at four a second, each meets a tick of the pet's resting clock (on the tenths
    // of a second, the sixths while it dozes), so the watch costs no wake-up of its own.
    static constexpr double kFastTimerLimitSeconds = 0.025;
    static constexpr double kFastTimerToleranceSeconds = 0.002;
    static constexpr double kSlowTimerToleranceShare = 0.36;

    // All three must outlive the monitor. The cursor is read at once.
    MacTypingInputMonitor(RunLoop& loop, InputActivitySource& source, PointerState& pointer);
    ~MacTypingInputMonitor();
    MacTypingInputMonitor(const MacTypingInputMonitor&) = delete;
    MacTypingInputMonitor& operator=(const MacTypingInputMonitor&) = delete;

    // False when the desktop's input cannot be watched (no X11 session): the monitor never
    // starts, and the companion never comes.
    bool available() const;

    // Running already: acts as setSampleRate. Otherwise starts listening and sampling; does
    // nothing when unavailable.
    void start(double sampleIntervalSeconds);
    // Intervals below 1/60 s (or not a number) count as 1/60 s.
    void setSampleRate(double intervalSeconds);
    // Replaces the sample timer by a new one at that interval (raised as above).
    void scheduleSampleTimer(double intervalSeconds);
    // True: the caller samples (no timer runs). False: the monitor's own timer samples again.
    void setExternallyDriven(bool driven);
    // Takes a snapshot now. The first sample after start only records the key count.
    MacTypingInputSnapshot sample();
    // Stops listening and sampling; the key tick and the mouse count stay as they are.
    void stop();
    // Called with every sample of the monitor's own timer (not with direct samples).
    void setOnSnapshotUpdated(SnapshotHandler handler) { onSnapshotUpdated_ = std::move(handler); }

    std::uint32_t lastKeyInputTick() const { return lastKeyInputTick_; }
    Point cursorScreenLocation() const { return cursorScreenLocation_; }
    bool isLeftMouseDown() const { return isLeftMouseDown_; }
    bool isRightMouseDown() const { return isRightMouseDown_; }
    std::uint64_t mouseEventCount() const { return mouseEventCount_; }
    bool isRunning() const { return isRunning_; }
    double currentSampleInterval() const { return currentSampleInterval_; }
    bool externallyDriven() const { return externallyDriven_; }
    bool hasSampleTimer() const { return sampleTimer_.active(); }

private:
    static double boundedInterval(double intervalSeconds);
    void onSampleTimer();
    void reloadPointer();

    RunLoop& loop_;
    InputActivitySource& source_;
    PointerState& pointer_;

    std::uint32_t lastKeyInputTick_ = 0;
    Point cursorScreenLocation_;
    bool isLeftMouseDown_ = false;
    bool isRightMouseDown_ = false;
    std::uint64_t mouseEventCount_ = 0;
    bool isRunning_ = false;
    double currentSampleInterval_ = kInitialSampleIntervalSeconds;
    SnapshotHandler onSnapshotUpdated_;
    Subscription listening_;
    TimerHandle sampleTimer_;
    bool externallyDriven_ = false;
    // The source's key count at the previous sample; none right after start and stop.
    std::optional<std::uint64_t> previousKeyPresses_;
    // The source's mouse count when the monitor last took its mouse events over.
    std::uint64_t takenMouseEvents_ = 0;
};

}  // namespace nappaw
