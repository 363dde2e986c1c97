/*
 * Turns regular samples of key ticks, mouse buttons and cursor position into events that bring the
 * pet over, move its paws and send it away. A session runs from approach through settle to
 * session, moves between keys and mouse by way of switching, and ends through leaving in cooldown
 * or off. step() must be called steadily, since it detects input and runs the timers; between
 * samples the stage reports arrivals, finished paw actions and completed switches. When such a
 * report does not come, a timeout in step() moves the state on. The times passed in must share one
 * clock, because they are subtracted from each other.
 */
#include "typing/MacTypingCompanion.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/RandomSource.hpp"

namespace nappaw {

namespace {

// NaN marks a time that is not set. Ordered comparisons with NaN are false, so such a time has to
// be tested with companionTimeSet before use.
constexpr double kCompanionUnset = std::numeric_limits<double>::quiet_NaN();
// An ordinary now is already past this value, so a deadline can be compared without asking first
// whether it was set.
constexpr double kCompanionNoDeadline = -std::numeric_limits<double>::infinity();
// The longest gap worth reporting as "the next thing after typing".
constexpr double kMaxNextActionDelaySeconds = 600;
// A key counts for a mouse tap only when the cursor has rested this long.
constexpr double kTapKeyStillSeconds = 0.25;
constexpr double kCompanionMaxSampleStep = 0.1;

bool companionTimeSet(double t) { return !std::isnan(t); }

// Strikes alternate: with strikeWasRight false the first is strikeRight and the next strikeLeft.
// The flag flips only when a strike starts, so dropped strikes do not upset the order.
MacTypingEvent companionEventFor(MacTypingCompanion::PawAction action, bool& strikeWasRight) {
    using A = MacTypingCompanion::PawAction;
    switch (action) {
        case A::strike: {
            const MacTypingEvent e = strikeWasRight ? MacTypingEvent::strikeLeft : MacTypingEvent::strikeRight;
            strikeWasRight = !strikeWasRight;
            return e;
        }
        case A::tap: return MacTypingEvent::tapKey;
        case A::press: return MacTypingEvent::mousePress;
        case A::pushL: return MacTypingEvent::pushLeft;
        case A::pushR: return MacTypingEvent::pushRight;
    }
    return MacTypingEvent::tapKey;
}

}  // namespace

MacTypingCompanion::MacTypingCompanion(const MacTypingParams& params)
    : params_(params.clamped()),
      lastTime_(kCompanionUnset),
      lastInputAt_(kCompanionUnset),
      currentStreakStart_(kCompanionUnset),
      currentSleepStreakStart_(kCompanionUnset),
      lastKeyAt_(kCompanionUnset),
      mouseRunStart_(kCompanionUnset),
      lastMouseAt_(kCompanionUnset),
      lastMouseMovedAt_(kCompanionUnset),
      lastPushAt_(kCompanionUnset),
      cooldownUntil_(kCompanionNoDeadline),
      reminderSince_(kCompanionUnset),
      lastSessionActivityAt_(kCompanionUnset),
      typingQuietUntil_(kCompanionNoDeadline),
      pendingNextActionOriginAt_(kCompanionUnset),
      lastLoopKeyAt_(kCompanionUnset),
      loopHoverAnchorFrame_(kCompanionUnset),
      lastTapKeyAt_(kCompanionUnset) {
    keyTimes_.reserve(static_cast<std::size_t>(std::max(4, params_.typingBackKeys)));
    recentKeyIntervals_.reserve(4);
    tapRecentIntervals_.reserve(4);
    tapPendingTimestamps_.reserve(8);
    exitScratch_.reserve(16);
}

void MacTypingCompanion::setParams(const MacTypingParams& params) {
    // A running session carries on and measures its timers against the new limits from the next
    // sample. Deadlines already stored, such as cooldownUntil_, stay as they were.
    params_ = params.clamped();
    keyTimes_.reserve(static_cast<std::size_t>(std::max(4, params_.typingBackKeys)));
}

// ---- state ----

MacTypingPhase MacTypingCompanion::phase() const {
    switch (state_) {
        case InternalState::off: return MacTypingPhase::off;
        case InternalState::approach: return MacTypingPhase::approach;
        case InternalState::settle: return MacTypingPhase::settle;
        case InternalState::session:
            // Resting hides the mode here; currentMode_ still holds it for when the paws wake.
            if (resting_) return MacTypingPhase::rest;
            return currentMode_ == MacTypingMode::mouse ? MacTypingPhase::mouse : MacTypingPhase::keys;
        case InternalState::switching: return MacTypingPhase::switching;
        case InternalState::leaving: return MacTypingPhase::leaving;
        case InternalState::cooldown: return MacTypingPhase::cooldown;
    }
    return MacTypingPhase::off;
}

bool MacTypingCompanion::isActive() const {
    switch (state_) {
        case InternalState::approach:
        case InternalState::settle:
        case InternalState::session:
        case InternalState::switching:
        case InternalState::leaving: return true;
        case InternalState::off:
        case InternalState::cooldown: return false;
    }
    return false;
}

bool MacTypingCompanion::isBusy(double now) const {
    if (isActive()) return true;
    // After a session the pet still counts as busy until the quiet time has run out.
    return std::isfinite(now) && std::isfinite(typingQuietUntil_) && now < typingQuietUntil_;
}

double MacTypingCompanion::quietRemaining(double now) const {
    // During a session the quiet time has no fixed end yet, so its full length is given.
    if (isActive()) return std::max(params_.typingQuietAfterSeconds, 0.0);
    if (!std::isfinite(now) || !std::isfinite(typingQuietUntil_)) return 0;
    return std::max(typingQuietUntil_ - now, 0.0);
}

// Gives the delay once per session. A call in the quiet time leaves it waiting; a later call
// clears it, even when it is too long to report. With the origin at 100, a call at 150 returns 50
// and the next one nothing, while a first call at 701 returns nothing and uses it up.
std::optional<double> MacTypingCompanion::takeNextActionDelay(double now) {
    if (isActive() || !std::isfinite(now) || !companionTimeSet(pendingNextActionOriginAt_)) return std::nullopt;
    if (std::isfinite(typingQuietUntil_) && now < typingQuietUntil_) return std::nullopt;
    const double delay = std::max(now - pendingNextActionOriginAt_, 0.0);
    pendingNextActionOriginAt_ = kCompanionUnset;
    if (delay <= kMaxNextActionDelaySeconds) return delay;
    return std::nullopt;
}

bool MacTypingCompanion::streakReady(double start, int count, double gap, double now) const {
    if (!companionTimeSet(start) || !companionTimeSet(lastKeyAt_)) return false;
    const int minKeys = std::max(params_.typingNeedMinKeys, 1);
    // The streak's length runs from its first key to its last, not to now, so waiting after one
    // key cannot make it ready. The gap test makes a ready streak lapse once typing stops.
    return now - lastKeyAt_ < gap && lastKeyAt_ - start >= params_.typingNeedSeconds && count >= minKeys;
}

bool MacTypingCompanion::idleAndPastCooldown(double now) const {
    // The state stays cooldown until the next step() even when its time is over, so both cases
    // count as idle.
    return state_ == InternalState::off || (state_ == InternalState::cooldown && now >= cooldownUntil_);
}

bool MacTypingCompanion::isTypingStreakReady(double now) const {
    return idleAndPastCooldown(now) &&
           streakReady(currentStreakStart_, currentStreakKeyCount_, params_.typingGapSeconds, now);
}

bool MacTypingCompanion::isSleepStreakReady(double now) const {
    // The same test as for the typing streak, but on the count kept with its own gap.
    return idleAndPastCooldown(now) && streakReady(currentSleepStreakStart_, currentSleepStreakKeyCount_,
                                                   params_.typingSleepRerollGapSeconds, now);
}

bool MacTypingCompanion::isKeyStreakWarm(double now) const {
    // Ignores the cooldown deadline and the key count; it asks just whether the next key could
    // still extend one of the two streaks, hence the larger gap.
    if (state_ != InternalState::off && state_ != InternalState::cooldown) return false;
    if (!std::isfinite(now) || !companionTimeSet(lastKeyAt_)) return false;
    return now - lastKeyAt_ < std::max(params_.typingGapSeconds, params_.typingSleepRerollGapSeconds);
}

double MacTypingCompanion::secondsSinceLastInput(double now) const {
    // With no input yet the answer is huge rather than NaN, so a test for being idle long enough
    // comes out true.
    if (!companionTimeSet(lastInputAt_)) return std::numeric_limits<double>::max();
    return now - lastInputAt_;
}

double MacTypingCompanion::cooldownRemaining(double now) const {
    if (state_ != InternalState::cooldown) return 0;
    const double left = cooldownUntil_ - now;
    return left > 0 ? left : 0;
}

// ---- one sample ----

MacTypingEventList MacTypingCompanion::step(std::uint32_t keyTick, bool leftDown, bool rightDown,
                                            std::int64_t mouseEvents, bool allowComeOver, double now, double x,
                                            double y) {
    MacTypingEventList out;
    const bool down = leftDown || rightDown;
    // The first sample is only a baseline. Otherwise a tick counter already at 500 would read as a
    // key, and the cursor's position as a long move.
    if (!companionTimeSet(lastTime_)) {
        lastTime_ = now;
        lastX_ = x;
        lastY_ = y;
        lastTick_ = keyTick;
        lastDown_ = down;
        return out;
    }

    double dt = now - lastTime_;
    // A clock that stands still or runs back gives 0. The capped dt goes only to updateLoopRate;
    // the timeouts compare now with stored times and are not capped.
    dt = dt > 0 ? std::min(dt, kCompanionMaxSampleStep) : 0;
    const double dx = x - lastX_;
    const double moveDistance = std::hypot(dx, y - lastY_);
    // Measured from one sample to the next, so a drift that stays within the dead zone in each
    // sample does not count as movement.
    const bool moved = moveDistance > params_.typingMoveDeadzoneDip;
    // Any change counts, so a counter that wraps to 0 still works. Several keys between two
    // samples count as one.
    const bool key = keyTick != lastTick_;
    // Both buttons are taken together, so pressing the second while the first is held is not a new
    // press.
    const bool pressEdge = down && !lastDown_;
    const bool mouseActivity = moved || pressEdge || mouseEvents > 0;
    lastTime_ = now;
    lastX_ = x;
    lastY_ = y;
    lastTick_ = keyTick;
    lastDown_ = down;

    // A paw action whose end the stage never reported.
    if (playing_ && now - pawSince_ >= params_.typingPawTimeoutSeconds) emitPawActionInto(now, out);

    if (key || mouseActivity) {
        lastInputAt_ = now;
        // Kept apart from lastInputAt_ because finishSession measures the quiet time from the last
        // activity within the session.
        if (isActive()) lastSessionActivityAt_ = now;
    }
    if (moved) lastMouseMovedAt_ = now;

    if (key) {
        if (!companionTimeSet(lastKeyAt_)) {
            currentStreakStart_ = now;
            currentStreakKeyCount_ = 1;
            currentSleepStreakStart_ = now;
            currentSleepStreakKeyCount_ = 1;
        } else {
            // Must be read before lastKeyAt_ is overwritten below. A pause can end one streak and
            // not the other, since each has its own gap.
            const double gap = now - lastKeyAt_;
            if (gap >= params_.typingGapSeconds) {
                currentStreakStart_ = now;
                currentStreakKeyCount_ = 1;
            } else {
                ++currentStreakKeyCount_;
            }
            if (gap >= params_.typingSleepRerollGapSeconds) {
                currentSleepStreakStart_ = now;
                currentSleepStreakKeyCount_ = 1;
            } else {
                ++currentSleepStreakKeyCount_;
            }
        }
        lastKeyAt_ = now;
        const std::size_t keep = static_cast<std::size_t>(std::max(params_.typingBackKeys, 1));
        keyTimes_.push_back(now);
        // Keeps the newest times only, so front() is the oldest of the last typingBackKeys keys,
        // as the switch back to keys expects.
        if (keyTimes_.size() > keep) keyTimes_.erase(keyTimes_.begin(), keyTimes_.end() - static_cast<std::ptrdiff_t>(keep));
        // A key breaks a mouse run. This comes before the mouse part, so movement in the same
        // sample opens a new run.
        clearMouseRun();
    }

    if (mouseActivity) {
        // A pause longer than the allowed gap starts the distance again from zero.
        if (!companionTimeSet(mouseRunStart_) || now - lastMouseAt_ > params_.typingMouseRunGapSeconds) {
            mouseRunStart_ = now;
            mouseRunDistanceDip_ = 0;
        }
        if (moved) mouseRunDistanceDip_ += moveDistance;
        lastMouseAt_ = now;
    }

    switch (state_) {
        case InternalState::cooldown:
            if (now >= cooldownUntil_) {
                // An ended cooldown and a new approach can fall in the same sample. A forced visit
                // need not wait for the cooldown, but it does wait for allowComeOver.
                state_ = InternalState::off;
                if (allowComeOver && (forced_ || isTypingStreakReady(now))) beginApproach(now, out);
            } else if (allowComeOver && forced_) {
                beginApproach(now, out);
            }
            break;
        case InternalState::off:
            if (allowComeOver && (forced_ || isTypingStreakReady(now))) beginApproach(now, out);
            break;
        case InternalState::approach:
            // noteStageProgress moves phaseSince_ forward, so this measures the time without
            // progress, not the whole walk.
            if (now - phaseSince_ >= params_.typingApproachTimeoutSeconds) abortInto("watchdog-approach", now, out);
            break;
        case InternalState::settle:
            if (now - settleAt_ >= params_.typingPropsFadeSeconds) {
                state_ = InternalState::session;
                currentMode_ = MacTypingMode::keys;
                phaseSince_ = now;
                modeSince_ = now;
                // Mouse movement during the fade must not count toward an early switch to the
                // mouse.
                clearMouseRun();
                out.push_back(MacTypingEvent::pawsOn);
            }
            break;
        case InternalState::session: sessionStep(key, pressEdge, moved, mouseActivity, dx, now, out); break;
        case InternalState::switching:
            // A switch that is never reported complete is taken as done, not aborted.
            if (now - phaseSince_ >= params_.typingSwitchTimeoutSeconds) finishSwitch(now);
            break;
        case InternalState::leaving:
            if (now - phaseSince_ >= params_.typingLeaveTimeoutSeconds) {
                lastAbortReason_ = "watchdog-leave";
                out.push_back(MacTypingEvent::aborted);
                // The watchdog uses the cooldown in minutes, while a reported retract uses
                // typingNaturalCooldownSeconds. A held reminder follows the aborted event in the
                // list.
                finishSession(params_.typingCooldownMinutes * 60, now, out);
            }
            break;
    }

    // Tested after the state change, so a switch or departure that began in this sample already
    // resets the loop.
    if (state_ == InternalState::session && currentMode_ == MacTypingMode::keys) {
        updateLoopRate(key, now, dt);
    } else {
        resetLoop();
    }
    return out;
}

void MacTypingCompanion::beginApproach(double now, MacTypingEventList& out) {
    forced_ = false;
    lastAbortReason_.reset();
    state_ = InternalState::approach;
    currentMode_ = MacTypingMode::keys;
    phaseSince_ = now;
    resting_ = false;
    clearPawActions();
    strikeWasRight_ = false;
    reminderSince_ = kCompanionUnset;
    reminderPending_ = false;
    // The keys that brought the pet over must not count toward a later switch from mouse to keys.
    keyTimes_.clear();
    // step() has already set lastTime_ to this sample, so a forced visit after a long pause does
    // not begin with that pause counted as idle time.
    lastInputAt_ = lastTime_;
    lastSessionActivityAt_ = now;
    pendingNextActionOriginAt_ = kCompanionUnset;
    clearMouseRun();
    tapStartedCount_ = 0;
    tapCompletedCount_ = 0;
    tapRecentIntervals_.clear();
    lastTapKeyAt_ = kCompanionUnset;
    resetLoop();
    resetTap();
    out.push_back(MacTypingEvent::comeOver);
}

void MacTypingCompanion::sessionStep(bool key, bool pressEdge, bool moved, bool mouseActivity, double dx,
                                     double now, MacTypingEventList& out) {
    const double sinceInput = now - lastInputAt_;
    // A deferred reminder ends the session at a typing pause, or after the longest wait if no paw
    // is moving. With a paw moving, emitPawActionInto makes that second check when the action
    // ends.
    const bool reminderDue =
        companionTimeSet(reminderSince_) && (sinceInput >= params_.typingReminderGapSeconds ||
                                  (now - reminderSince_ >= params_.typingReminderMaxMinutes * 60 && !playing_));
    // Leaving is tested before resting, so a long enough silence starts the departure whether or
    // not the paws already rest.
    if (sinceInput >= params_.typingLeaveAfterSeconds || reminderDue) {
        beginLeaving(now, out);
        return;
    }

    const bool farRun = mouseActivity && mouseRunDistanceDip_ >= params_.typingMouseSwitchDistanceDip;
    if (resting_) {
        // A key always wakes the paws. In mouse mode any mouse activity does too, but in keys mode
        // it takes a long run. Smaller movements do not wake them, yet still put off leaving
        // because they renew lastInputAt_.
        const bool wakes = key || (currentMode_ == MacTypingMode::mouse ? mouseActivity : farRun);
        if (!wakes) return;
        // No return here: the input that woke the paws is also acted on in this sample.
        resting_ = false;
    } else if (sinceInput >= params_.typingGapSeconds) {
        resting_ = true;
        resetTap();
        out.push_back(MacTypingEvent::pawsRest);
        return;
    }

    const double sinceMode = now - modeSince_;
    if (currentMode_ == MacTypingMode::mouse) {
        if (pressEdge) {
            resetTap();
            queuePaw(PawAction::press, now, out);
        }
        // The first push starts at once; later ones are spaced out, since a moving cursor would
        // otherwise ask for one in each sample.
        if (moved && (!companionTimeSet(lastPushAt_) || now - lastPushAt_ >= params_.typingPushGapSeconds)) {
            lastPushAt_ = now;
            // A purely vertical move has dx 0 and becomes a push to the right.
            queuePaw(dx < 0 ? PawAction::pushL : PawAction::pushR, now, out);
        }
        if (!key) return;
        // The paw taps for a key pressed while the cursor is moving too, but that key is not noted
        // for the tap timing.
        if (!companionTimeSet(lastMouseMovedAt_) || now - lastMouseMovedAt_ >= kTapKeyStillSeconds) noteTapKey(now);
        queuePaw(PawAction::tap, now, out);

        const std::size_t needKeys = static_cast<std::size_t>(std::max(params_.typingBackKeys, 1));
        // Back to keys needs enough keys close together, a still mouse and some time in this mode.
        // With typingBackKeys 4 and keys at 10.0, 10.2, 10.4 and 10.6, front() is 10.0 and the
        // span tested is 0.6 s.
        if (keyTimes_.size() >= needKeys && now - keyTimes_.front() <= params_.typingBackWindowSeconds &&
            now - lastMouseAt_ >= params_.typingBackMouseIdleSeconds && sinceMode >= params_.typingModeMinSeconds) {
            // Clears the tap queued above, but a tap event already in out stays there, ahead of
            // toKeys.
            startSwitch(MacTypingMode::keys, now);
            out.push_back(MacTypingEvent::toKeys);
        }
        return;
    }

    if (key) queuePaw(PawAction::strike, now, out);
    double runDuration = 0;
    // A run that has lapsed counts as no time at all.
    if (companionTimeSet(mouseRunStart_) && !(now - lastMouseAt_ > params_.typingMouseRunGapSeconds)) {
        runDuration = now - mouseRunStart_;
    }
    // Distance alone is not enough: a quick flick covers it without lasting typingMouseRunSeconds.
    // The time in the mode keeps the pet from going back and forth.
    if (farRun && sinceMode >= params_.typingModeMinSeconds && runDuration >= params_.typingMouseRunSeconds) {
        startSwitch(MacTypingMode::mouse, now);
        out.push_back(MacTypingEvent::toMouse);
    }
}

void MacTypingCompanion::startSwitch(MacTypingMode target, double now) {
    state_ = InternalState::switching;
    phaseSince_ = now;
    pendingMode_ = target;
    clearPawActions();
    // A new number makes a late finish report for an action of the old mode fail the match in
    // pawActionFinished.
    ++currentPawSeq_;
    // Keys counted before the switch must not help trigger the next one.
    keyTimes_.clear();
    resetLoop();
    resetTap();
}

void MacTypingCompanion::finishSwitch(double at) {
    currentMode_ = pendingMode_;
    // The shortest stay in a mode counts from the end of the switch, not from its start.
    modeSince_ = at;
    phaseSince_ = at;
    state_ = InternalState::session;
    resting_ = false;
    clearPawActions();
    ++currentPawSeq_;
    resetLoop();
    resetTap();
}

// ---- paw actions ----

void MacTypingCompanion::queuePaw(PawAction action, double now, MacTypingEventList& out) {
    // One action plays and one waits. Of three quick strikes the first plays, the second waits and
    // the third is dropped, so the paws never trail far behind the typing.
    if (!playing_) {
        startPaw(action, now, out);
    } else if (!queued_) {
        queued_ = action;
    }
    // else: the queue holds one; this one is dropped.
}

void MacTypingCompanion::startPaw(PawAction action, double now, MacTypingEventList& out) {
    playing_ = action;
    pawSince_ = now;
    // Each started action gets its own number, which pawActionFinished compares with the one
    // reported.
    ++currentPawSeq_;
    out.push_back(companionEventFor(action, strikeWasRight_));
}

void MacTypingCompanion::emitPawActionInto(double now, MacTypingEventList& out) {
    playing_.reset();
    // Once the pet is leaving or gone, a waiting action must not start.
    if (state_ != InternalState::session && state_ != InternalState::switching) {
        queued_.reset();
        return;
    }
    // The waiting action goes first; an overdue reminder starts the departure only when nothing
    // waits.
    if (queued_) {
        const PawAction next = *queued_;
        queued_.reset();
        startPaw(next, now, out);
    } else if (companionTimeSet(reminderSince_) && now - reminderSince_ >= params_.typingReminderMaxMinutes * 60) {
        beginLeaving(now, out);
    }
}

MacTypingEventList MacTypingCompanion::emitPawAction(double now) {
    MacTypingEventList out;
    // Ends the current action without comparing a number, unlike pawActionFinished.
    emitPawActionInto(now, out);
    return out;
}

MacTypingEventList MacTypingCompanion::pawActionFinished(int seq, double now) {
    MacTypingEventList out;
    // A late or repeated report is ignored, so it cannot cut short the action that plays now.
    if (seq == currentPawSeq_ && playing_) emitPawActionInto(now, out);
    return out;
}

void MacTypingCompanion::clearPawActions() {
    playing_.reset();
    queued_.reset();
}

// ---- leaving, aborting ----

void MacTypingCompanion::beginLeaving(double now, MacTypingEventList& out) {
    state_ = InternalState::leaving;
    phaseSince_ = now;
    clearPawActions();
    // Must come before reminderSince_ is cleared. From here the reminder is just a flag that
    // finishSession turns into reminderNow.
    reminderPending_ = companionTimeSet(reminderSince_);
    reminderSince_ = kCompanionUnset;
    resetLoop();
    resetTap();
    out.push_back(MacTypingEvent::retract);
}

void MacTypingCompanion::clearStreaks() {
    currentStreakStart_ = kCompanionUnset;
    currentStreakKeyCount_ = 0;
    currentSleepStreakStart_ = kCompanionUnset;
    currentSleepStreakKeyCount_ = 0;
    // With the last key forgotten, the next one starts both streaks at 1 whatever the gap.
    lastKeyAt_ = kCompanionUnset;
}

void MacTypingCompanion::clearMouseRun() {
    // lastMouseAt_ is kept, because the switch back to keys still needs to know how long the mouse
    // has been idle.
    mouseRunStart_ = kCompanionUnset;
    mouseRunDistanceDip_ = 0;
}

void MacTypingCompanion::enterCooldownOrOff(double cooldownSeconds, double now) {
    // Without a cooldown the state goes straight to off, and a new visit can start on the next
    // sample.
    if (cooldownSeconds > 0) {
        state_ = InternalState::cooldown;
        cooldownUntil_ = now + cooldownSeconds;
    } else {
        state_ = InternalState::off;
        cooldownUntil_ = kCompanionNoDeadline;
    }
}

void MacTypingCompanion::finishSession(double cooldownSeconds, double now, MacTypingEventList& out) {
    clearStreaks();
    clearMouseRun();
    keyTimes_.clear();
    phaseSince_ = now;
    // Counted from the user's last activity, not from the end of the walk away. With activity at
    // 100, a retract at 112 and a quiet time of 30 s, the quiet ends at 130.
    const double base = companionTimeSet(lastSessionActivityAt_) ? lastSessionActivityAt_ : now;
    typingQuietUntil_ = params_.typingQuietAfterSeconds > 0 ? base + params_.typingQuietAfterSeconds : kCompanionNoDeadline;
    pendingNextActionOriginAt_ = base;
    enterCooldownOrOff(cooldownSeconds, now);
    // Added last, after the state has left the session, so the reminder comes when the pet is no
    // longer active.
    if (reminderPending_) {
        reminderPending_ = false;
        out.push_back(MacTypingEvent::reminderNow);
    }
}

void MacTypingCompanion::abortInto(const std::string& reason, double now, MacTypingEventList& out) {
    lastAbortReason_ = reason;
    clearStreaks();
    clearMouseRun();
    keyTimes_.clear();
    phaseSince_ = now;
    // An aborted visit leaves no quiet time and no delay to report, unlike one that ends through
    // finishSession.
    typingQuietUntil_ = kCompanionNoDeadline;
    pendingNextActionOriginAt_ = kCompanionUnset;
    enterCooldownOrOff(params_.typingCooldownMinutes * 60, now);
    clearPawActions();
    resting_ = false;
    reminderSince_ = kCompanionUnset;
    // A reminder still held is dropped here without an event.
    reminderPending_ = false;
    resetLoop();
    resetTap();
    out.push_back(MacTypingEvent::aborted);
}

// ---- the stage's calls ----

void MacTypingCompanion::forceComeOver() {
    // Only sets a wish; step() starts the approach once allowComeOver permits. During a visit the
    // call does nothing.
    if (state_ == InternalState::off || state_ == InternalState::cooldown) forced_ = true;
}

void MacTypingCompanion::cancelApproach(bool reForce) {
    if (state_ == InternalState::approach) {
        // No cooldown and no event. The streaks are kept, so typing that is still ready can start
        // a new approach on the next sample.
        state_ = InternalState::off;
        clearPawActions();
        resting_ = false;
        resetLoop();
        resetTap();
    }
    if (reForce && (state_ == InternalState::off || state_ == InternalState::cooldown)) forced_ = true;
}

MacTypingEventList MacTypingCompanion::arrive(double now) {
    if (state_ == InternalState::approach) {
        state_ = InternalState::settle;
        phaseSince_ = now;
        settleAt_ = now;
        // Restarts the idle time, so a long walk is not taken for a typing pause. The paws event
        // comes later, from step(), after the props have faded in.
        lastInputAt_ = now;
        lastSessionActivityAt_ = now;
    }
    return {};
}

void MacTypingCompanion::noteStageProgress(double now) {
    // Puts off the approach and leave timeouts. Settle and switching run for a set time, so
    // progress does not extend them.
    if (state_ == InternalState::approach || state_ == InternalState::leaving) phaseSince_ = now;
}

MacTypingEventList MacTypingCompanion::completeModeSwitch() {
    // No time is passed in, so the switch is dated to the latest sample.
    if (state_ == InternalState::switching) finishSwitch(lastTime_);
    return {};
}

bool MacTypingCompanion::deferReminder(double now) {
    if (state_ != InternalState::session && state_ != InternalState::switching) return false;
    // Keeps the time of the first request, so asking again does not extend the longest wait. The
    // false above means the reminder was not taken and no event will follow for it.
    if (!companionTimeSet(reminderSince_)) reminderSince_ = now;
    return true;
}

MacTypingEventList MacTypingCompanion::retract(double now) {
    MacTypingEventList out;
    // Only a departure can end this way; a repeated report finds another state and changes
    // nothing.
    if (state_ == InternalState::leaving) finishSession(params_.typingNaturalCooldownSeconds, now, out);
    return out;
}

MacTypingEventList MacTypingCompanion::abort(const std::string& reason, double now) {
    MacTypingEventList out;
    // Outside a visit nothing happens, so a running cooldown is not started afresh.
    if (isActive()) abortInto(reason, now, out);
    return out;
}

void MacTypingCompanion::reset() {
    // Clears the timers and goes to off without any event. The last sample's time, tick and
    // position are kept, so the next step() compares against them instead of taking a new
    // baseline.
    cooldownUntil_ = kCompanionNoDeadline;
    pendingNextActionOriginAt_ = kCompanionUnset;
    lastSessionActivityAt_ = kCompanionUnset;
    clearStreaks();
    clearMouseRun();
    lastMouseAt_ = kCompanionUnset;
    lastMouseMovedAt_ = kCompanionUnset;
    lastPushAt_ = kCompanionUnset;
    typingQuietUntil_ = kCompanionNoDeadline;
    keyTimes_.clear();
    lastAbortReason_.reset();
    forced_ = false;
    resetLoop();
    resetTap();
    if (state_ != InternalState::off) {
        state_ = InternalState::off;
        clearPawActions();
        resting_ = false;
        reminderSince_ = kCompanionUnset;
        reminderPending_ = false;
    }
}

// ---- themes ----

MacTypingTheme MacTypingCompanion::chooseTheme(std::optional<MacTypingTheme> avoid,
                                               std::span<const MacTypingTheme> candidates, RandomSource& random) {
    // Repeats are removed first, so a theme listed twice is not drawn more often.
    std::vector<MacTypingTheme> unique;
    for (const MacTypingTheme theme : candidates) {
        if (std::find(unique.begin(), unique.end(), theme) == unique.end()) unique.push_back(theme);
    }
    if (unique.empty()) return MacTypingTheme::original;
    // A single choice is returned even if it is the one to avoid.
    if (unique.size() == 1) return unique.front();
    std::vector<MacTypingTheme> pool;
    for (const MacTypingTheme theme : unique) {
        // With two different themes and one of them avoided, just one is left and the result is
        // fixed.
        if (!avoid || theme != *avoid) pool.push_back(theme);
    }
    if (pool.empty()) pool = unique;
    return pool[static_cast<std::size_t>(random.nextBelow(pool.size()))];
}

}  // namespace nappaw
