#include "typing/MacTypingInputMonitor.hpp"

#include <algorithm>
#include <cmath>

#include "platform/InputActivitySource.hpp"
#include "platform/PointerState.hpp"

namespace nappaw {

namespace {
double typingInputAgeSeconds(const std::optional<double>& at, double now) {
    if (!at || !std::isfinite(*at)) return std::numeric_limits<double>::infinity();
    // A source's clock may read a hair ahead of ours.
    return std::max(0.0, now - *at);
}
}  // namespace

MacTypingInputMonitor::MacTypingInputMonitor(RunLoop& loop, InputActivitySource& source, PointerState& pointer)
    : loop_(loop), source_(source), pointer_(pointer) {
    if (const auto snapshot = pointer_.query()) cursorScreenLocation_ = snapshot->location;
}

MacTypingInputMonitor::~MacTypingInputMonitor() = default;

bool MacTypingInputMonitor::available() const { return source_.available(); }

double MacTypingInputMonitor::boundedInterval(double intervalSeconds) {
    if (std::isnan(intervalSeconds) || intervalSeconds < kMinSampleIntervalSeconds) return kMinSampleIntervalSeconds;
    return intervalSeconds;
}

void MacTypingInputMonitor::start(double sampleIntervalSeconds) {
    if (isRunning_) {
        setSampleRate(sampleIntervalSeconds);
        return;
    }
    if (!source_.available()) return;
    listening_ = source_.listen();
    isRunning_ = true;
    previousKeyPresses_.reset();
    takenMouseEvents_ = source_.activity().mouseEvents;
    reloadPointer();
    scheduleSampleTimer(sampleIntervalSeconds);
}

void MacTypingInputMonitor::setSampleRate(double intervalSeconds) {
    const double interval = boundedInterval(intervalSeconds);
    if (!isRunning_) {
        currentSampleInterval_ = interval;
        return;
    }
    if (externallyDriven_) {
        currentSampleInterval_ = interval;
        sampleTimer_.cancel();
        return;
    }
    if (!sampleTimer_.active() || std::abs(interval - currentSampleInterval_) > kRateSlackSeconds)
        scheduleSampleTimer(interval);
}

void MacTypingInputMonitor::scheduleSampleTimer(double intervalSeconds) {
    const double interval = boundedInterval(intervalSeconds);
    currentSampleInterval_ = interval;
    sampleTimer_.cancel();
    // The handle is the monitor's: dropping the monitor drops the timer with it.
    if (interval <= kFastTimerLimitSeconds) {
        sampleTimer_ = loop_.scheduleRepeating(interval, [this] { onSampleTimer(); }, kFastTimerToleranceSeconds);
        return;
    }
    // A slow sample may wait its share of the interval for the wake-up of another timer (the
    // pet's resting clock).
    sampleTimer_ = loop_.scheduleSharingRepeatingOnGrid(interval, [this] { onSampleTimer(); },
                                                        kSlowTimerToleranceShare * interval);
}

void MacTypingInputMonitor::setExternallyDriven(bool driven) {
    if (driven == externallyDriven_) return;
    externallyDriven_ = driven;
    if (!isRunning_) return;
    if (driven)
        sampleTimer_.cancel();
    else
        scheduleSampleTimer(currentSampleInterval_);
}

void MacTypingInputMonitor::onSampleTimer() {
    if (!isRunning_) return;
    const MacTypingInputSnapshot snapshot = sample();
    // The handler may stop the monitor or change its rate; the snapshot is a copy.
    if (onSnapshotUpdated_) onSnapshotUpdated_(snapshot);
}

MacTypingInputSnapshot MacTypingInputMonitor::sample() {
    const double now = loop_.uptimeSeconds();
    const InputActivity activity = source_.activity();

    // One tick per sample that saw keys, however many: the companion reads the rhythm of
    // the samples, not the keys.
    if (previousKeyPresses_ && activity.keyPresses != *previousKeyPresses_) ++lastKeyInputTick_;
    previousKeyPresses_ = activity.keyPresses;

    if (isRunning_) {
        mouseEventCount_ += activity.mouseEvents - takenMouseEvents_;  // both wrap alike
        takenMouseEvents_ = activity.mouseEvents;
    }
    reloadPointer();

    MacTypingInputSnapshot snapshot;
    snapshot.lastKeyInputTick = lastKeyInputTick_;
    snapshot.secondsSinceLastKeyDown = typingInputAgeSeconds(activity.lastKeyPressAt, now);
    snapshot.secondsSinceLastAnyInput =
        std::min(snapshot.secondsSinceLastKeyDown, typingInputAgeSeconds(activity.lastMouseEventAt, now));
    snapshot.cursorScreenLocation = cursorScreenLocation_;
    snapshot.isLeftMouseDown = isLeftMouseDown_;
    snapshot.isRightMouseDown = isRightMouseDown_;
    snapshot.mouseEventCount = mouseEventCount_;
    return snapshot;
}

void MacTypingInputMonitor::reloadPointer() {
    const auto snapshot = pointer_.queryReusing(kPointerReuseSeconds);
    if (!snapshot) {
        // The pointer cannot be read (on another screen, display gone): keep where it was
        // last seen, but hold no button, so a press is never stuck on.
        isLeftMouseDown_ = false;
        isRightMouseDown_ = false;
        return;
    }
    cursorScreenLocation_ = snapshot->location;
    isLeftMouseDown_ = (snapshot->buttons & pointer::kLeftButton) != 0;
    isRightMouseDown_ = (snapshot->buttons & pointer::kRightButton) != 0;
}

void MacTypingInputMonitor::stop() {
    if (!isRunning_) return;
    isRunning_ = false;
    externallyDriven_ = false;
    listening_.reset();
    sampleTimer_.cancel();
    previousKeyPresses_.reset();
    isLeftMouseDown_ = false;
    isRightMouseDown_ = false;
}

}  // namespace nappaw
