// A press on the pet, the drag that lifts it by the scruff, and the release that drops it,
// perches it on a window or counts as a tap; the ticks of the raw mouse events.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/PetMotionProfile.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/falls/Falls.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/TreeBall.hpp"
#include "world/touch/Touch.hpp"

namespace nappaw {

namespace {

using Activity = PlaygroundActivity;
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
// This has to stay below kMaxThrowSpeed: petDragEnded compares a speed that is already capped, so
// a limit above 2200 would let the hardest throw be caught.
constexpr double kWindowCatchMaxSpeed = 600;
// Drags closer in time than this count as this far apart (seconds).
constexpr double kMinDragStepSeconds = 1.0 / 120;
// The carried pet turns toward a drag faster than this (points per second).
constexpr double kTurnSpeed = 25;
// The carried pet keeps this far from the canvas sides (bodies).
constexpr double kGripSideBodies = 0.48;

double length(Point v) { return std::hypot(v.x, v.y); }

}  // namespace

Touch::Touch(WorldHub& hub) : hub_(hub) {}

Touch::~Touch() = default;

// The happy state sends the happy event and any other value sends stretched. Presence becomes
// awake before the event goes out.
void Touch::showAwakeTransient(CharacterState state) {
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.director().send(CharacterEvent::simple(state == CharacterState::happy ? CharacterEvent::Kind::happy
                                                                          : CharacterEvent::Kind::stretched));
}

// MARK: - Press and drag

void Touch::petDragBegan(Point p) {
    if (!hub_.hitTestingFamily().isPetHittable()) return;
    const double t = hub_.now();
    hub_.touch().lastPointerActivityAt = t;
    // A pet caught while walking in or out is lifted at once, without waiting for the drag
    // threshold. If its profile cannot be scruffed, the press ends here and the pointer is not
    // marked down.
    if (const auto transit = hub_.presenceFamily().interruptibleTransit()) {
        if (!hub_.petProfile().canScruff) return;
        hub_.presenceFamily().grabDuringTransit(*transit);
        hub_.markPetPointerDown(true);
        hub_.setLastDragTouchAt(t);
        dragOrigin_ = p;
        // Marked as a drag from the start, so that the release cannot count as a tap even if the
        // pointer never moves.
        hub_.touch().didExceedDragSlop = true;
        beginScruffCarry(p);
        hub_.refreshExecutionPowerState();
        return;
    }
    if (isFurnitureSpot(hub_.activity().value().kind)) {
        hub_.settlingFamily().setDownOnFloor(kPressPauseSeconds);
    } else if (hub_.activity().value().kind == K::groundPaused) {
        hub_.settlingFamily().scheduleGroundPauseReturn(kPressPauseSeconds);
    }
    // The purr pulses started below stop unless the pointer is marked down, and the first drag
    // step measures its time from this touch.
    hub_.markPetPointerDown(true);
    hub_.setLastDragTouchAt(t);
    dragOrigin_ = p;
    hub_.touch().didExceedDragSlop = false;

    const bool head = isHeadPatPoint(p);
    // The raw mouse-down may already have ticked for this press. With a tick at 10.00 s, a gesture
    // arriving at 10.10 s stays silent, while one at 10.20 s plays its own. Either press cue
    // counts, even if the head test now answers differently.
    const bool ticked = t - lastImmediatePetHapticAt_ <= kImmediateTickSeconds &&
                        (lastImmediatePetHapticCue_ == MacHapticCue::headPat ||
                         lastImmediatePetHapticCue_ == MacHapticCue::bodyTap);
    if (!ticked) hub_.playHaptic(head ? MacHapticCue::headPat : MacHapticCue::bodyTap, false);
    if (head) {
        beginHeadPurrHold();
    } else {
        cancelHeadPurr();
    }
    // Ambient clips run on under a press. Another clip is stopped if its kind may not play in the
    // state the press has just produced, which is why this follows the set-down above.
    if (const auto& plan = hub_.clipStage().activePlan();
        plan && plan->kind != PlanKind::ambient && !hub_.mayPlayClipKind(plan->kind)) {
        hub_.stopPlannedClips();
        hub_.markHitGeometryDirty();
    }
    hub_.refreshExecutionPowerState();

    // The rest concerns a dozing pet. On a window perch it has its own way of waking; elsewhere it
    // passes through waking and the timer finishes the job.
    if (hub_.director().presence().value() != PelkoPresence::dozing) return;
    if (hub_.activity().value().kind == K::windowPerched) {
        hub_.wakeOnWindowPerch();
        return;
    }
    hub_.director().setPresence(PelkoPresence::waking);
    // The timer holds the world weakly (the world owns this family: while it lives, so does this).
    std::weak_ptr<const void> world = hub_.lifetime();
    pressWakeTask_ = hub_.services().runLoop.schedule(kWakeSeconds, [this, world] {
        if (!world.lock()) return;
        // Presence may have changed during the 0.45 s, for instance when a lift or a tap set it to
        // awake, so the timer finishes only a wake that is still in progress.
        if (hub_.director().presence().value() == PelkoPresence::waking)
            hub_.director().setPresence(PelkoPresence::awake);
    });
}

void Touch::petDragChanged(Point p) {
    const Activity& a = hub_.activity().value();
    const bool held = a.kind == K::scruffHeld;
    // A pet not yet held can be lifted under the same conditions on presence and activity that
    // petDragEnded sets for a tap.
    if (!held && !(hub_.isPetHere() && !a.hasPayload() && a.kind != K::sedentaryStretchPrep)) return;
    const double t = hub_.now();
    double dt = t - hub_.lastDragTouchAt();
    hub_.setLastDragTouchAt(t);
    // Measured from the point of the press, not from the last event, so many small steps add up to
    // a drag.
    const double distance = length(p - dragOrigin_);
    if (!hub_.touch().didExceedDragSlop && distance > hub_.services().params.value("dragThresholdPt")) {
        // This stays set until the release, so moving back to the start does not turn the drag
        // into a tap again. It is set even for a pet that cannot be scruffed.
        hub_.touch().didExceedDragSlop = true;
        if (hub_.petProfile().canScruff) beginScruffCarry(p);
    }
    // The activity is read afresh because beginScruffCarry may have changed it a moment ago; the
    // earlier held value is out of date by now.
    if (hub_.activity().value().kind != K::scruffHeld) return;
    // Events can share a timestamp or nearly so, and the division below needs a positive step. A
    // 10 pt move reported after 1 ms gives 10 × 120 = 1200 pt/s instead of 10000.
    dt = std::max(dt, kMinDragStepSeconds);
    const Point target{p.x, p.y + hub_.petSize() * hub_.services().params.value("scruffGripBelowPointerBodies")};
    // When this same event began the carry, heldTarget already equals the new target, so the
    // velocity starts at zero and the lift itself adds no throw.
    const Point from = hub_.touch().heldTarget;
    hub_.touch().heldVelocity = Point{(target.x - from.x) / dt, (target.y - from.y) / dt};
    hub_.touch().heldTarget = target;
    // The pet's position is limited to the canvas and floor, while heldTarget keeps the raw value.
    // The throw speed therefore still follows a pointer that has gone past an edge.
    hub_.setPetPos(scruffGripPoint(target));
    // Slower sideways movement keeps the current facing, so a nearly still hand does not flip the
    // pet back and forth.
    if (std::abs(hub_.touch().heldVelocity.x) > kTurnSpeed) hub_.setFacingLeft(hub_.touch().heldVelocity.x < 0);
}

// Switches the pet into the held state, either from a press during transit or from a drag past the
// threshold. It records the target but does not move the pet; petDragChanged does that.
void Touch::beginScruffCarry(Point p) {
    // Raises the purr generation too, so a pulse that still runs finds itself outdated and stops.
    cancelHeadPurr();
    hub_.touch().scruffDragHapticTracker = {};
    // Each hold gets one immediate release tick, and this opens the allowance for the new hold.
    hub_.touch().hasFiredImmediateReleaseForCurrentHold = false;
    hub_.resetWindowMotion(false);
    hub_.touch().fallingIgnoredWindowID.reset();
    hub_.fallsFamily().snapshotFallCandidates();
    hub_.fall().petVelocity = {};
    hub_.setActivity(K::scruffHeld);
    showAwakeTransient(CharacterState::stretched);
    hub_.touch().swingVelocity = 0;
    hub_.touch().heldTarget = {p.x,
                               p.y + hub_.petSize() * hub_.services().params.value("scruffGripBelowPointerBodies")};
    // handleMouseDown plays the grab cue for a pet in transit, and that tick is not repeated. An
    // ordinary press leaves a head or body cue behind, so a lift growing out of it ticks here.
    const bool ticked = hub_.now() - lastImmediatePetHapticAt_ <= kImmediateTickSeconds &&
                        lastImmediatePetHapticCue_ == MacHapticCue::scruffGrab;
    if (!ticked) hub_.playHaptic(MacHapticCue::scruffGrab, true);
    hub_.kickMotionLoop();
}

Point Touch::scruffGripPoint(Point pointer) const {
    const double half = kGripSideBodies * hub_.petSize();
    // The upper bound is raised to at least the lower one, as std::clamp requires. For a pet size
    // of 100 the margin is 48: a canvas 800 wide allows 48 to 752, and one 80 wide pins x at 48.
    const double x = std::clamp(pointer.x, half, std::max(half, hub_.canvasSize().value().width - half));
    // Larger y is lower on the canvas. The floor limits the pet downwards, and nothing here limits
    // it upwards.
    return {x, std::min(pointer.y, hub_.floorY())};
}

// MARK: - Release

void Touch::petDragEnded(Point at, bool fromGesture) {
    // Read before the flag is cleared below, since the choice of release tick still depends on it.
    const bool fired = hub_.touch().hasFiredImmediateReleaseForCurrentHold;
    hub_.markPetPointerDown(false);
    hub_.touch().hasFiredImmediateReleaseForCurrentHold = false;
    cancelHeadPurr();
    hub_.touch().scruffDragHapticTracker = {};
    if (hub_.touch().collapseStayOnRelease) {
        // The server refused the stay while the pet was held: it leaves now, without a drop.
        hub_.touch().collapseStayOnRelease = false;
        // This path returns before the common reset at the end, so the drag flag is cleared here.
        hub_.touch().didExceedDragSlop = false;
        hub_.presenceFamily().beginDeparture();
        return;
    }
    const Activity& a = hub_.activity().value();
    if (a.kind == K::scruffHeld) {
        Point v = hub_.touch().heldVelocity;
        // Both components shrink by the same factor, which keeps the direction. A throw of (3000,
        // 4000) has speed 5000 and becomes (1320, 1760), speed 2200.
        if (const double speed = length(v); speed > kMaxThrowSpeed)
            v = {v.x * kMaxThrowSpeed / speed, v.y * kMaxThrowSpeed / speed};
        hub_.fall().petVelocity = v;
        hub_.touch().heldVelocity = {};
        hub_.touch().fallingIgnoredWindowID.reset();
        // Taken before catchingWindow is asked, so the landing is judged on candidates from the
        // release and not from the start of the carry.
        hub_.fallsFamily().snapshotFallCandidates();
        // A pet grabbed on its way in still owes its arrival line. The reason is a copy, so the
        // field can be cleared first and the line is spoken once.
        if (const auto reason = hub_.touch().pendingTransitArrivalReason) {
            hub_.touch().pendingTransitArrivalReason.reset();
            hub_.presenceFamily().speakArrivalLine(*reason);
        }
        // True if fireImmediateScruffRelease has already ticked for this hold or within the last
        // 0.25 s. It silences the tick below but has no effect on where the pet lands.
        const bool recent = fired || hub_.now() - lastImmediateScruffReleaseAt_ <= kImmediateReleaseSeconds;
        std::optional<WindowPerchAnchor> window;
        // With a departure waiting to resume no window is looked for, so the pet falls even when
        // let go gently over one.
        if (!hub_.touch().pendingDepartureResume && length(v) < kWindowCatchMaxSpeed) {
            window = hub_.fallsFamily().catchingWindow(hub_.petPos().value().x, hub_.petPos().value().y);
        }
        if (window) {
            hub_.setSwingTilt(0);
            hub_.touch().swingVelocity = 0;
            hub_.eventLog().append("拎后颈放到窗口 " + std::to_string(window->windowID));
            if (fromGesture && !recent) hub_.playHaptic(MacHapticCue::perchSnap, false);
            hub_.commitWindowPerch(*window, true);
        } else {
            if (fromGesture && !recent) hub_.playHaptic(MacHapticCue::scruffRelease, false);
            // The fall starts from the petVelocity stored above, so that has to be set before the
            // motion loop is kicked.
            hub_.setActivity(K::falling);
            hub_.kickMotionLoop();
        }
    } else if (hub_.isPetHere() && !a.hasPayload() && a.kind != K::sedentaryStretchPrep && fromGesture &&
               !hub_.touch().didExceedDragSlop) {
        releaseAsTap(at);
    }
    // Cleared after the tap test above has read it.
    hub_.touch().didExceedDragSlop = false;
    hub_.refreshExecutionPowerState();
}

void Touch::releaseAsTap(Point p) {
    const Point d = p - hub_.petPos().value();
    const bool head = isHeadPatPoint(p);
    // Taken before showAwakeTransient sends the happy event; read later, a first tap would look
    // like a repeated one.
    const CharacterState before = hub_.director().state().value();
    if (head) {
        hub_.clipDirectionFamily().noteHeadPat();
    } else {
        hub_.clipDirectionFamily().forgetHeadPat();
    }
    hub_.eventLog().append("轻点 (" + std::to_string(static_cast<long long>(std::trunc(d.x))) + ", " +
                           std::to_string(static_cast<long long>(std::trunc(d.y))) + ") 头上 " +
                           (head ? "true" : "false"));
    // The press already restarted this pause; doing it again counts the full 5 s from the release,
    // however long the press was.
    if (hub_.activity().value().kind == K::groundPaused) {
        hub_.settlingFamily().scheduleGroundPauseReturn(kPressPauseSeconds);
    }
    showAwakeTransient(CharacterState::happy);
    hub_.pulseSettleSquash();
    // A tap while the pet still looks happy replays the happy clip; a first tap's clip comes
    // from the clip direction reacting to the new pose.
    const auto& plan = hub_.clipStage().activePlan();
    // An ambient clip may be interrupted by the replay, but another clip still playing or
    // preparing is left to finish.
    const bool stageFree = hub_.clipStage().phase().value() == Diz77ClipStage::Phase::idle ||
                           (hub_.clipStage().isPlayingOrPreparing() && plan && plan->kind == PlanKind::ambient);
    if (before == CharacterState::happy && hub_.director().state().value() == CharacterState::happy &&
        hub_.clipDirectionFamily().canPlayIdleMicroAct() && stageFree) {
        const auto roster = hub_.clipDirectionFamily().currentRoster();
        // Both the lookup function and its answer may be empty. Then no clip is requested, and the
        // pet still speaks below.
        if (roster.forState) {
            if (auto happy = roster.forState(CharacterState::happy, hub_.clipDirectionFamily().rosterVariant(CharacterState::happy))) {
                hub_.requestClip(happy->kind, happy->steps,
                            {happy->underlay, happy->holdState, happy->endsInSit, happy->holdsLastFrame},
                            ClipRequestStart::interrupt(SeamlessInterruptPriority::user));
            }
        }
    }
    hub_.presenceFamily().showPetSpeech(localized("下巴也帮我挠两下。", "宠物台词：轻点桌面上的宠物时回应"));
}

// MARK: - Raw mouse events of the panel

void Touch::handleMouseDown(Point p) {
    const double t = hub_.now();
    // Counts as pointer activity even when the checks below ignore the press.
    hub_.touch().lastPointerActivityAt = t;
    hub_.touch().treeBallBrushDetector.clear();
    headRubDetector_ = {};
    if (hub_.isPlaygroundHidden() || !hub_.idleMonitor().isScreenAvailable() || hub_.isWandActive() || isOverOverlayCard(p)) return;
    if (petHitTest(p)) {
        MacHapticCue cue = isHeadPatPoint(p) ? MacHapticCue::headPat : MacHapticCue::bodyTap;
        // Has to match the case in which petDragBegan grabs the pet at once: beginScruffCarry
        // looks for this cue and would otherwise tick a second time.
        if (hub_.presenceFamily().interruptibleTransit() && hub_.petProfile().canScruff) cue = MacHapticCue::scruffGrab;
        hub_.playHaptic(cue, true);
        lastImmediatePetHapticAt_ = t;
        lastImmediatePetHapticCue_ = cue;
    } else if (hub_.treeBallFamily().isNearTreeBall(p.x, p.y)) {
        hub_.playHaptic(MacHapticCue::ballFlick, true);
        hub_.treeBallFamily().kickTreeBall(4.8);
        auto& brush = hub_.touch().treeBallBrushDetector;
        brush.clear();
        // The click counts as a trigger just fired, so the detector's times start from this kick
        // and not from an earlier stroke.
        brush.lastTime = t;
        brush.lastTriggeredAt = t;
        hub_.touch().lastImmediateBallFlickAt = t;
    }
}

// Gives the release tick at the raw mouse-up, ahead of the gesture. It changes no activity and
// drops nothing; petDragEnded does that and skips its own tick.
void Touch::fireImmediateScruffRelease() {
    const double t = hub_.now();
    if (hub_.isPlaygroundHidden() || !hub_.idleMonitor().isScreenAvailable() || hub_.activity().value().kind != K::scruffHeld ||
        !hub_.isPetPointerDown() || hub_.touch().hasFiredImmediateReleaseForCurrentHold ||
        hub_.touch().collapseStayOnRelease || !(t - lastImmediateScruffReleaseAt_ > kImmediateReleaseSeconds)) {
        return;
    }
    hub_.touch().hasFiredImmediateReleaseForCurrentHold = true;
    lastImmediateScruffReleaseAt_ = t;
    hub_.fallsFamily().snapshotFallCandidates();
    // The same test petDragEnded makes, so the tick fits the landing. The speed is not capped
    // here, which changes nothing: a speed above 2200 is over the 600 limit either way.
    const bool perch = !hub_.touch().pendingDepartureResume &&
                       length(hub_.touch().heldVelocity) < kWindowCatchMaxSpeed &&
                       hub_.fallsFamily().catchingWindow(hub_.petPos().value().x, hub_.petPos().value().y);
    hub_.playHaptic(perch ? MacHapticCue::perchSnap : MacHapticCue::scruffRelease, true);
}

}  // namespace nappaw
