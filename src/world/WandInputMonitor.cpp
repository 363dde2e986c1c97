/*
 * Turns modifier flags, key-press ages and pointer readings into a held flag, a last pointer
 * position and calls of the owner's hook. Input events, the repeating timer, the one-shot debounce
 * and a change of key all run poll(), which settles the hold first and only then decides whether
 * to read the pointer. applyRunState() sets up or tears down what triggers those polls, and
 * updatePollTimer() picks their rate from the hold, the owner's wishes and the count of still gaze
 * readings.
 */
#include "world/WandInputMonitor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Defaults.hpp"
#include "platform/PointerState.hpp"

namespace nappaw {

// These texts are what the defaults hold, so changing one makes a saved choice unreadable.
std::string_view rawValue(WandModifierKey key) {
    switch (key) {
        case WandModifierKey::option: return "option";
        case WandModifierKey::control: return "control";
        case WandModifierKey::command: return "command";
        case WandModifierKey::shift: return "shift";
    }
    return "option";
}

std::optional<WandModifierKey> wandModifierKeyFromRaw(std::string_view raw) {
    for (const WandModifierKey key : kAllWandModifierKeys)
        if (rawValue(key) == raw) return key;
    return std::nullopt;
}

std::uint32_t modifierFlag(WandModifierKey key) {
    switch (key) {
        case WandModifierKey::option: return pointer::kOption;
        case WandModifierKey::control: return pointer::kControl;
        case WandModifierKey::command: return pointer::kCommand;
        case WandModifierKey::shift: return pointer::kShift;
    }
    return pointer::kOption;
}

// evaluateModifierHold() compares masked flags for equality, so a mask out of step with the
// platform's must stop the build.
static_assert(WandInputMonitor::kComparisonMask == pointer::kModifierMask);

WandInputMonitor::WandInputMonitor(RunLoop& runLoop, WandInputSource* source, Defaults* defaults)
    : runLoop_(runLoop), source_(source), defaults_(defaults) {
    if (defaults_) {
        if (const auto stored = defaults_->string(kModifierDefaultsKey)) {
            // Unknown stored text leaves the initial option key in place.
            if (const auto key = wandModifierKeyFromRaw(*stored)) modifierKey_.set(*key);
        }
    }
    // Gives the first poll a real position to measure its distance from.
    if (const auto p = readPointer()) mouseScreenLocation = *p;
}

WandInputMonitor::~WandInputMonitor() = default;

void WandInputMonitor::setModifierKey(WandModifierKey key) {
    if (!modifierKey_.set(key)) return;
    if (defaults_) defaults_->setString(kModifierDefaultsKey, rawValue(key));
    // The pending press belonged to the old key; the forced poll below judges the flags against
    // the new one.
    modifierPressedSince_.reset();
    modifierSuppressedByShortcut_ = false;
    dropDebounce();
    poll(true);
}

void WandInputMonitor::start() {
    isStarted_ = true;
    applyRunState();
}

void WandInputMonitor::stop() {
    isStarted_ = false;
    tearDown();
    isModifierHeld_.set(false);
}

void WandInputMonitor::setPollingState(bool suspended, bool forcePollMouse, bool trackCursorGaze) {
    const bool changed =
        suspended != isSuspended_ || forcePollMouse != forcePollMouse_ || trackCursorGaze != trackCursorGaze_;
    isSuspended_ = suspended;
    forcePollMouse_ = forcePollMouse;
    trackCursorGaze_ = trackCursorGaze;
    // Before start() the values are only remembered; start() applies them.
    if (isStarted_ && changed) applyRunState();
}

void WandInputMonitor::poll(bool force, bool timed) {
    lastPollForced_ = force;
    if (!isStarted_ || isSuspended_) return;
    const double now = runLoop_.uptimeSeconds();
    const bool held = evaluateModifierHold(now);
    const bool wasHeld = isModifierHeld_.value();
    if (held != wasHeld) {
        isModifierHeld_.set(held);
        updatePollTimer();
    }
    // wasHeld keeps the poll that sees the release going, so the hook hears of it even when nobody
    // else needs the pointer.
    const bool wandPoll = held || wasHeld || forcePollMouse_;
    if (!wandPoll) {
        if (!trackCursorGaze_) return;
        // The limit lies just under the 0.05 s gaze period, so timed readings pass while bursts of
        // move events are thinned out.
        if (!force && now - lastGazeNotifyUptime_ < kGazeNotifySeconds) return;
    }
    std::optional<double> aheadAge;
    if (timed && !force && activePollInterval_) {
        // At 30 Hz this allows about 0.067 s, at 20 Hz 0.1 s, at rest 0.34 s. The exact comparison
        // holds because the interval was assigned from the same constant.
        aheadAge = *activePollInterval_ == kGazeRestPollSeconds ? kGazeRestReadingAgeSeconds
                                                               : *activePollInterval_ * kTimedReadingAgeIntervals;
    }
    // A failed reading counts as a pointer that did not move.
    const Point p = readPointer(aheadAge).value_or(mouseScreenLocation);
    const double distance = std::hypot(p.x - mouseScreenLocation.x, p.y - mouseScreenLocation.y);
    if (!wandPoll) noteGazeReading(distance > kMoveThresholdPt);
    // Small moves leave the stored point alone, so a slow drift adds up: three steps of 0.2 pt the
    // same way give 0.2, 0.4, then 0.6, which passes the 0.5 threshold.
    if (distance > kMoveThresholdPt || (held && !wasHeld) || force) mouseScreenLocation = p;
    if (held == wasHeld && !force && !(distance > kMoveThresholdPt)) return;
    if (!wandPoll) lastGazeNotifyUptime_ = now;
    if (onMouseOrFlagsChanged) onMouseOrFlagsChanged();
}

bool WandInputMonitor::evaluateModifierHold(double now) {
    const std::uint32_t flags = (source_ ? source_->modifierFlags() : 0u) & kComparisonMask;
    // Equality, not a bit test: a second modifier breaks the hold too. Any mismatch also lifts the
    // shortcut suppression.
    if (flags != modifierFlag(modifierKey_.value())) {
        modifierPressedSince_.reset();
        modifierSuppressedByShortcut_ = false;
        dropDebounce();
        return false;
    }
    // Keys typed during an established hold never cancel it.
    if (isModifierHeld_.value()) return true;
    if (modifierSuppressedByShortcut_) return false;
    const double keyAge = secondsSinceLastKeyDown();
    if (!modifierPressedSince_) {
        modifierPressedSince_ = now;
        scheduleDebounce();
        return false;
    }
    const double held = std::max(now - *modifierPressedSince_, 0.0);
    // True when the last key went down after the modifier was first seen, or up to 0.04 s before.
    // With held at 0.315, a key 0.345 s old is below 0.355 and makes a shortcut; one 0.4 s old
    // does not.
    if (std::isfinite(keyAge) && keyAge >= 0 && keyAge < held + kShortcutLeadSeconds) {
        modifierSuppressedByShortcut_ = true;
        dropDebounce();
        return false;
    }
    if (held < kHoldSeconds) {
        scheduleDebounce();
        return false;
    }
    dropDebounce();
    return true;
}

void WandInputMonitor::scheduleDebounce() {
    // Polls during the wait must not push the deadline back.
    if (debounceTimer_.active()) return;
    debounceTimer_ = runLoop_.schedule(
        kDebounceSeconds,
        [this] {
            // Empties the handle first, so the poll can arm a new debounce if the hold is still
            // too short.
            debounceTimer_ = TimerHandle();
            poll(true);
        },
        kDebounceToleranceSeconds);
}

void WandInputMonitor::dropDebounce() { debounceTimer_.cancel(); }

void WandInputMonitor::updatePollTimer() {
    if (!isStarted_ || isSuspended_) {
        stopPollTimer();
        return;
    }
    double wanted = 0;
    if (isModifierHeld_.value() || forcePollMouse_) {
        wanted = kWandPollSeconds;
    } else if (trackCursorGaze_) {
        // A source that reports no moves is only ever heard by the poll.
        const bool resting = inputMonitor_ && gazeStillReadings_ >= kGazeStillReadingsBeforeRest;
        wanted = resting ? kGazeRestPollSeconds : kGazePollSeconds;
    } else {
        stopPollTimer();
        return;
    }
    // Restarting a timer that already has the right rate would delay its next reading.
    if (pollTimer_.active() && activePollInterval_ == wanted) return;
    stopPollTimer();
    activePollInterval_ = wanted;
    if (wanted == kGazeRestPollSeconds) {
        pollTimer_ = runLoop_.scheduleSharingRepeatingOnGrid(wanted, [this] { poll(false, true); }, kGazeRestShareSeconds);
        return;
    }
    // Each reading is due a period after the last one was due and may wait up to a frame for
    // the wake-up of another timer: while the cat moves, that is the motion clock's next
    // frame, which the reading comes just before, and the rate holds.
    pollTimer_ = runLoop_.scheduleSharingRepeating(wanted, [this] { poll(false, true); }, kPollShareSeconds);
}

// Only crossing the threshold re-chooses the timer: the first still reading counts 1, the second 2
// and slows the poll, and one move returns it to 0. A timed poll may thus replace the timer it
// runs from.
void WandInputMonitor::noteGazeReading(bool moved) {
    const bool wasResting = gazeStillReadings_ >= kGazeStillReadingsBeforeRest;
    gazeStillReadings_ = moved ? 0 : gazeStillReadings_ + 1;
    if (wasResting != (gazeStillReadings_ >= kGazeStillReadingsBeforeRest)) updatePollTimer();
}

void WandInputMonitor::stopPollTimer() {
    pollTimer_.cancel();
    // Cleared along with the timer, since hasPollTimer() and the reading age in poll() rely on it.
    activePollInterval_.reset();
}

void WandInputMonitor::applyRunState() {
    if (isStarted_ && !isSuspended_) {
        // A source that refuses now is asked again the next time.
        if (!inputMonitor_ && source_) {
            inputMonitor_ = source_->addMonitor([this](const WandInputEvent& event) {
                // A reported move ends the eyes' rest at once.
                if (event.kind == WandInputEvent::Kind::pointerMoved) noteGazeReading(true);
                poll(false);
            });
        }
        poll(true);
        // The poll has settled the hold by now; if it already chose the timer, this call leaves it
        // running.
        updatePollTimer();
        return;
    }
    tearDown();
    // Reached on suspension; unlike stop(), the hook is told that the hold ended.
    if (isModifierHeld_.value()) {
        isModifierHeld_.set(false);
        if (onMouseOrFlagsChanged) onMouseOrFlagsChanged();
    }
}

// Leaves the held flag to the callers, which differ in whether they notify.
void WandInputMonitor::tearDown() {
    inputMonitor_.reset();
    dropDebounce();
    modifierPressedSince_.reset();
    modifierSuppressedByShortcut_ = false;
    gazeStillReadings_ = 0;
    stopPollTimer();
}

std::optional<Point> WandInputMonitor::readPointer(std::optional<double> aheadAge) {
    if (!source_) return std::nullopt;
    const auto p = aheadAge ? source_->pointerLocationAhead(*aheadAge) : source_->pointerLocation();
    // A NaN would make every distance test in poll() false, and a forced poll would store it.
    if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
    return p;
}

double WandInputMonitor::secondsSinceLastKeyDown() const {
    // Infinity fails the finite test in evaluateModifierHold(), so no source means no shortcut.
    return source_ ? source_->secondsSinceLastKeyDown() : std::numeric_limits<double>::infinity();
}

double WandInputMonitor::secondsSinceLastMouseDown(PointerButton button) const {
    return source_ ? source_->secondsSinceLastMouseDown(button) : std::numeric_limits<double>::infinity();
}

}  // namespace nappaw
