// A press on the pet, the drag that lifts it by the scruff, and the release that drops it,
// perches it on a window or counts as a tap; the ticks of the raw mouse events.
#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/TreeBall.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using PlanKind = Diz77ClipPlan::Kind;

// A press on the pet sets it down on the floor, or keeps its floor pause, this long (seconds).
constexpr double kPressPauseSeconds = 5;
// The raw mouse-down's tick counts for the gesture's press this long after it (seconds).
constexpr double kImmediateTickSeconds = 0.15;
// The raw mouse-up's tick counts for the gesture's release this long after it (seconds).
constexpr double kImmediateReleaseSeconds = 0.25;
// A pressed dozing pet is awake this long after it starts waking (seconds).
constexpr double kWakeSeconds = 0.45;
// The fastest throw the fall takes (points per second); from this speed on no window catches.
constexpr double kMaxThrowSpeed = 2200;
// The comparison is strict, so a release at exactly this speed falls. petDragEnded and
// fireImmediateScruffRelease both test it, and the haptic matches the landing only while they
// agree.
constexpr double kWindowCatchMaxSpeed = 600;
// Drags closer in time than this count as this far apart (seconds).
constexpr double kMinDragStepSeconds = 1.0 / 120;
// The carried pet turns toward a drag faster than this (points per second).
constexpr double kTurnSpeed = 25;
// The carried pet keeps this far from the canvas sides (bodies).
constexpr double kGripSideBodies = 0.48;

double length(Point v) { return std::hypot(v.x, v.y); }

}  // namespace

// Any state other than happy is sent as the stretched event. Presence goes to awake at once, so a
// delayed wake task that fires later no longer finds waking and does nothing.
void PlaygroundWorld::showAwakeTransient(CharacterState state) {
    director_->setPresence(PelkoPresence::awake);
    director_->send(CharacterEvent::simple(state == CharacterState::happy ? CharacterEvent::Kind::happy
                                                                          : CharacterEvent::Kind::stretched));
}

// MARK: - Press and drag

void PlaygroundWorld::petDragBegan(Point p) {
    if (!isPetHittable()) return;
    const double t = now();
    touch_.lastPointerActivityAt = t;
    // For a pet caught walking in or out, the press itself is the lift: there is no slop to pass,
    // and the steps for a resting pet below are skipped.
    if (const auto transit = presenceFamily().interruptibleTransit()) {
        if (!petProfile().canScruff) return;
        presenceFamily().grabDuringTransit(*transit);
        isPetPointerDown_ = true;
        lastDragTouchAt_ = t;
        touch_.dragOrigin = p;
        // Marked as exceeded from the start, so petDragChanged does not begin the carry a second
        // time.
        touch_.didExceedDragSlop = true;
        beginScruffCarry(p);
        refreshExecutionPowerState();
        return;
    }
    if (isFurnitureSpot(activity_.value().kind)) {
        setDownOnFloor(kPressPauseSeconds);
    } else if (activity_.value().kind == K::groundPaused) {
        scheduleGroundPauseReturn(kPressPauseSeconds);
    }
    isPetPointerDown_ = true;
    lastDragTouchAt_ = t;
    touch_.dragOrigin = p;
    touch_.didExceedDragSlop = false;

    const bool head = isHeadPatPoint(p);
    // The raw mouse-down may already have ticked for this press. With its tick at 10.00, a gesture
    // at 10.05 stays silent and one at 10.20 ticks again. The cue is checked too, so that a tick
    // of another kind does not silence this one.
    const bool ticked = t - touch_.lastImmediatePetHapticAt <= kImmediateTickSeconds &&
                        (touch_.lastImmediatePetHapticCue == MacHapticCue::headPat ||
                         touch_.lastImmediatePetHapticCue == MacHapticCue::bodyTap);
    if (!ticked) playHaptic(head ? MacHapticCue::headPat : MacHapticCue::bodyTap, false);
    if (head) {
        beginHeadPurrHold();
    } else {
        cancelHeadPurr();
    }
    // An ambient clip plays on under the press. Any other clip is stopped if its kind may not play
    // now, which is why this comes after the activity changes above.
    if (const auto& plan = clipStage_->activePlan();
        plan && plan->kind != PlanKind::ambient && !mayPlayClipKind(plan->kind)) {
        stopPlannedClips();
        markHitGeometryDirty();
    }
    refreshExecutionPowerState();

    // Only a dozing pet needs waking. On a window perch the wake has its own task, guarded by a
    // generation.
    if (director_->presence().value() != PelkoPresence::dozing) return;
    if (activity_.value().kind == K::windowPerched) {
        wakeOnWindowPerch();
        return;
    }
    director_->setPresence(PelkoPresence::waking);
    // Presence can change during the delay, for instance through showAwakeTransient on a quick
    // tap, so the task finishes the wake only if it is still under way.
    pressWakeTask_ = services_.runLoop.schedule(kWakeSeconds, weakly([](PlaygroundWorld& self) {
                                                    if (self.director_->presence().value() == PelkoPresence::waking)
                                                        self.director_->setPresence(PelkoPresence::awake);
                                                }));
}

// Up to the slop a move is only measured. The move that passes it starts the carry and goes on
// below as the first carried move.
void PlaygroundWorld::petDragChanged(Point p) {
    const Activity& a = activity_.value();
    const bool held = a.kind == K::scruffHeld;
    if (!held && !(isPetHere() && !a.hasPayload() && a.kind != K::sedentaryStretchPrep)) return;
    const double t = now();
    // The time is taken on each accepted move, also before the carry, so the first carried step is
    // not timed from the press.
    double dt = t - lastDragTouchAt_;
    lastDragTouchAt_ = t;
    const double distance = length(p - touch_.dragOrigin);
    // The distance runs from the press point, not from the last move, so a slow drift adds up. The
    // flag is set even for a pet that cannot be lifted, and its release is then no tap.
    if (!touch_.didExceedDragSlop && distance > services_.params.value("dragThresholdPt")) {
        touch_.didExceedDragSlop = true;
        if (petProfile().canScruff) beginScruffCarry(p);
    }
    // The activity is read again because beginScruffCarry may just have changed it.
    if (activity_.value().kind != K::scruffHeld) return;
    // Events can arrive almost together. A step of 2 points in 1 ms would read as 2000 points per
    // second; with the floor of 1/120 s it reads as 240.
    dt = std::max(dt, kMinDragStepSeconds);
    const Point target{p.x, p.y + petSize() * services_.params.value("scruffGripBelowPointerBodies")};
    // The speed comes from the target before scruffGripPoint limits it, so a drag that pushes on
    // past a side or the floor still counts as moving while the pet stays put.
    touch_.heldVelocity = Point{(target.x - touch_.heldTarget.x) / dt, (target.y - touch_.heldTarget.y) / dt};
    touch_.heldTarget = target;
    setPetPos(scruffGripPoint(target));
    if (std::abs(touch_.heldVelocity.x) > kTurnSpeed) setFacingLeft(touch_.heldVelocity.x < 0);
}

// Reached from a press on a walking pet and from a drag past the slop. It clears what an earlier
// hold or fall left behind before the activity becomes scruffHeld.
void PlaygroundWorld::beginScruffCarry(Point p) {
    cancelHeadPurr();
    touch_.scruffDragHapticTracker = {};
    touch_.hasFiredImmediateReleaseForCurrentHold = false;
    resetWindowMotion(false);
    touch_.fallingIgnoredWindowID.reset();
    snapshotFallCandidates();
    fall_.petVelocity = {};
    setActivity(K::scruffHeld);
    showAwakeTransient(CharacterState::stretched);
    touch_.swingVelocity = 0;
    // This is the same formula as in petDragChanged. The move that starts the carry therefore
    // finds its target unchanged and gets speed zero, instead of a jump from where an earlier hold
    // ended.
    touch_.heldTarget = {p.x, p.y + petSize() * services_.params.value("scruffGripBelowPointerBodies")};
    // Only a grab tick counts here. An ordinary press ticked as head or body, so passing the slop
    // gives the grab its own tick.
    const bool ticked = now() - touch_.lastImmediatePetHapticAt <= kImmediateTickSeconds &&
                        touch_.lastImmediatePetHapticCue == MacHapticCue::scruffGrab;
    if (!ticked) playHaptic(MacHapticCue::scruffGrab, true);
    kickMotionLoop();
}

Point PlaygroundWorld::scruffGripPoint(Point pointer) const {
    const double half = kGripSideBodies * petSize();
    // A pet of size 100 keeps its x between 48 and 952 on a canvas 1000 wide. On one 80 wide the
    // upper limit of 32 would fall below the lower, which std::clamp does not allow, so both
    // become 48.
    const double x = std::clamp(pointer.x, half, std::max(half, canvasSize_.value().width - half));
    // Here y grows downward, so the smaller value keeps the pet from going below the floor.
    return {x, std::min(pointer.y, floorY())};
}

// MARK: - Release

void PlaygroundWorld::petDragEnded(Point at, bool fromGesture) {
    // Read before the flag is cleared below; it decides later whether the release still needs a
    // tick.
    const bool fired = touch_.hasFiredImmediateReleaseForCurrentHold;
    isPetPointerDown_ = false;
    touch_.hasFiredImmediateReleaseForCurrentHold = false;
    cancelHeadPurr();
    touch_.scruffDragHapticTracker = {};
    if (touch_.collapseStayOnRelease) {
        // The server refused the stay while the pet was held: it leaves now, without a drop.
        touch_.collapseStayOnRelease = false;
        touch_.didExceedDragSlop = false;
        presenceFamily().beginDeparture();
        return;
    }
    const Activity& a = activity_.value();
    if (a.kind == K::scruffHeld) {
        Point v = touch_.heldVelocity;
        // Both parts shrink by the same factor, which keeps the direction: (3000, 4000) has speed
        // 5000 and becomes (1320, 1760).
        if (const double speed = length(v); speed > kMaxThrowSpeed)
            v = {v.x * kMaxThrowSpeed / speed, v.y * kMaxThrowSpeed / speed};
        fall_.petVelocity = v;
        touch_.heldVelocity = {};
        touch_.fallingIgnoredWindowID.reset();
        // The candidates taken when the carry began are as old as the hold, so they are taken
        // again for the landing.
        snapshotFallCandidates();
        // An arrival line held back by the grab is spoken at the release, and the reason is
        // cleared first so that it is spoken once.
        if (const auto reason = touch_.pendingTransitArrivalReason) {
            touch_.pendingTransitArrivalReason.reset();
            presenceFamily().speakArrivalLine(*reason);
        }
        // The flag covers a gesture that ends more than 0.25 seconds after the raw mouse-up, when
        // the time alone would allow a second tick.
        const bool recent = fired || now() - touch_.lastImmediateScruffReleaseAt <= kImmediateReleaseSeconds;
        std::optional<WindowPerchAnchor> window;
        // A pet whose walk-out was paused is not put on a window: it has to fall, so that the
        // walk-out can resume.
        if (!touch_.pendingDepartureResume && length(v) < kWindowCatchMaxSpeed) {
            window = catchingWindow(petPos_.value().x, petPos_.value().y);
        }
        if (window) {
            setSwingTilt(0);
            touch_.swingVelocity = 0;
            eventLog_->append("拎后颈放到窗口 " + std::to_string(window->windowID));
            if (fromGesture && !recent) playHaptic(MacHapticCue::perchSnap, false);
            commitWindowPerch(*window, true);
        } else {
            if (fromGesture && !recent) playHaptic(MacHapticCue::scruffRelease, false);
            setActivity(K::falling);
            kickMotionLoop();
        }
    } else if (isPetHere() && !a.hasPayload() && a.kind != K::sedentaryStretchPrep && fromGesture &&
               !touch_.didExceedDragSlop) {
        releaseAsTap(at);
    }
    // Cleared only now, because the tap test above reads it.
    touch_.didExceedDragSlop = false;
    refreshExecutionPowerState();
}

void PlaygroundWorld::releaseAsTap(Point p) {
    const Point d = p - petPos_.value();
    const bool head = isHeadPatPoint(p);
    // Must be read before showAwakeTransient sends the happy event, or a first tap would look like
    // a repeated one.
    const CharacterState before = director_->state().value();
    if (head) {
        noteHeadPat();
    } else {
        lastHeadPatAt_.reset();
    }
    eventLog_->append("轻点 (" + std::to_string(static_cast<long long>(std::trunc(d.x))) + ", " +
                      std::to_string(static_cast<long long>(std::trunc(d.y))) + ") 头上 " + (head ? "true" : "false"));
    if (activity_.value().kind == K::groundPaused) scheduleGroundPauseReturn(kPressPauseSeconds);
    showAwakeTransient(CharacterState::happy);
    pulseSettleSquash();
    // A tap while the pet still looks happy replays the happy clip; a first tap's clip comes
    // from the clip direction reacting to the new pose.
    const auto& plan = clipStage_->activePlan();
    // Clips that are not ambient are left to finish; only an idle stage or an ambient clip gives
    // way to the replay.
    const bool stageFree = clipStage_->phase().value() == Diz77ClipStage::Phase::idle ||
                           (clipStage_->isPlayingOrPreparing() && plan && plan->kind == PlanKind::ambient);
    if (before == CharacterState::happy && director_->state().value() == CharacterState::happy &&
        canPlayIdleMicroAct() && stageFree) {
        const auto roster = currentRoster();
        // The roster may have no lookup, and the lookup may find no clip. The tap then still ends
        // with the squash and the speech.
        if (roster.forState) {
            if (auto happy = roster.forState(CharacterState::happy, rosterVariant(CharacterState::happy))) {
                requestClip(happy->kind, happy->steps,
                            {happy->underlay, happy->holdState, happy->endsInSit, happy->holdsLastFrame},
                            ClipRequestStart::interrupt(SeamlessInterruptPriority::user));
            }
        }
    }
    showPetSpeech(localized("下巴也帮我挠两下。", "宠物台词：轻点桌面上的宠物时回应"));
}

// MARK: - Raw mouse events of the panel

void PlaygroundWorld::handleMouseDown(Point p) {
    // For the pet this handler only ticks and notes the tick; the press itself is handled in
    // petDragBegan.
    const double t = now();
    touch_.lastPointerActivityAt = t;
    touch_.treeBallBrushDetector.clear();
    touch_.headRubDetector = {};
    if (isPlaygroundHidden() || !isScreenAvailable() || isWandActive() || isOverOverlayCard(p)) return;
    if (petHitTest(p)) {
        MacHapticCue cue = isHeadPatPoint(p) ? MacHapticCue::headPat : MacHapticCue::bodyTap;
        // A press on a walking pet lifts it at once, so it ticks as a grab, and beginScruffCarry
        // finds that cue and stays silent.
        if (presenceFamily().interruptibleTransit() && petProfile().canScruff) cue = MacHapticCue::scruffGrab;
        playHaptic(cue, true);
        touch_.lastImmediatePetHapticAt = t;
        touch_.lastImmediatePetHapticCue = cue;
    } else if (treeBallFamily().isNearTreeBall(p.x, p.y)) {
        playHaptic(MacHapticCue::ballFlick, true);
        treeBallFamily().kickTreeBall(4.8);
        auto& brush = touch_.treeBallBrushDetector;
        brush.clear();
        brush.lastTime = t;
        brush.lastTriggeredAt = t;
        // pressTreeBall and tapTreeBall compare with this time, so that the same click does not
        // flick the ball twice.
        touch_.lastImmediateBallFlickAt = t;
    }
}

// Gives the release tick ahead of the gesture's end. It leaves the activity alone; petDragEnded
// does the drop or the perch.
void PlaygroundWorld::fireImmediateScruffRelease() {
    const double t = now();
    // A hold ticks once at most, and not when the pet is to leave on release, since nothing drops
    // then.
    if (isPlaygroundHidden() || !isScreenAvailable() || activity_.value().kind != K::scruffHeld || !isPetPointerDown_ ||
        touch_.hasFiredImmediateReleaseForCurrentHold || touch_.collapseStayOnRelease ||
        !(t - touch_.lastImmediateScruffReleaseAt > kImmediateReleaseSeconds)) {
        return;
    }
    touch_.hasFiredImmediateReleaseForCurrentHold = true;
    touch_.lastImmediateScruffReleaseAt = t;
    // Snapshot and window test mirror petDragEnded, so a change to one belongs in both. The speed
    // is not capped here, which makes no difference because the cap lies above the catch limit.
    snapshotFallCandidates();
    const bool perch = !touch_.pendingDepartureResume && length(touch_.heldVelocity) < kWindowCatchMaxSpeed &&
                       catchingWindow(petPos_.value().x, petPos_.value().y);
    playHaptic(perch ? MacHapticCue::perchSnap : MacHapticCue::scruffRelease, true);
}

void PlaygroundWorld::wakeOnWindowPerch() {
    director_->setPresence(PelkoPresence::waking);
    // Each wake outdates the one before: a task holding generation 5 does nothing once the counter
    // stands at 6.
    const std::uint64_t generation = ++flowWakeGeneration_;
    flowWakeTask_ = services_.runLoop.schedule(kWakeSeconds, weakly([generation](PlaygroundWorld& self) {
                                                   if (self.flowWakeGeneration_ != generation) return;
                                                   if (self.director_->presence().value() == PelkoPresence::waking)
                                                       self.director_->setPresence(PelkoPresence::awake);
                                               }));
}

}  // namespace nappaw
