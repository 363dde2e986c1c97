// The frame steps of the pet holding on to a window: the paw at the top edge, the hang below
// it and the climb back up (the pet's own clip, the recorded flow clip, or the simulated
// climb). Each step reads its window once, synchronously, and either keeps the hold, follows
// the window, or lets the pet fall.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "characters/SkinCatalog.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "windows/InPlaceWindowShrink.hpp"
#include "windows/MacFlowClipCatalog.hpp"
#include "windows/WindowPerchTracker.hpp"
#include "world/WorldHub.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/falls/Falls.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

// A window top closer than this (bodies) to the canvas top leaves the pet no room.
constexpr double kHoldHeadroomBodies = 0.86;
// Heights are in pet bodies and y grows downward. For a pet of size 100, standing is 44 above the
// window's top edge and hanging is 34 below it.
constexpr double kHoldStandAboveBodies = 0.44;
constexpr double kHoldHangBelowBodies = 0.34;
constexpr double kHoldSideMarginBodies = 0.46;
// A held window that shrinks this much, or jumps this far, without the mouse was not moved by
// the user's hand: it collapsed (minimised, closed into a tab, snapped) and the pet lets go.
constexpr double kHoldGrowthTolerancePt = 2;
constexpr double kHoldCollapsePt = 16;
// Applies to both sides at once: losing 7 points in width and 7 in height breaks the hold, while
// losing 7 in width alone does not.
constexpr double kHoldBothShrinkPt = 6;
constexpr double kHoldJumpPt = 48;
// The paw: a move this long turns it into a hang; two strokes within this long.
constexpr double kPawMoveToHangPt = 1.8;
// The second stroke of the curve ends at 0.84, so the body is back at neutral before the gesture
// is committed to a perch.
constexpr double kPawSeconds = 0.92;
// A hang this recent puts the pet back where it was when its window leaves the screen.
constexpr double kRecentHangSeconds = 0.9;
constexpr double kKickEndsWhenMovingSpeed = 20;  // pt/s
// The timed climb is lost to a move this long in a frame, or this far from its start.
constexpr double kTimedClimbFrameMovePt = 2.2;
// The frame limit catches a sudden move and the drift limit a slow one. A window creeping 1 point
// a frame in one direction never reaches 2.2, but is caught on the fourth frame.
constexpr double kTimedClimbDriftPt = 4;
// A timed climb whose clip never shows ends this long after its nominal length.
constexpr double kTimedClimbGraceSeconds = 1.2;
constexpr double kStageClimbMinSeconds = 0.5;
constexpr double kFlowClimbMinSeconds = 0.5;
constexpr double kFlowClimbMaxSeconds = 3.88;
constexpr double kFlowClimbFallbackSeconds = 4.8;
constexpr std::string_view kStageClimbClipID = "hang.climb";

// The two ways of losing the window lead to different exits: in each step below, offScreen aborts
// the motion into a fall, while gone goes through fallOffWindow.
enum class HeldWindowState : std::uint8_t { visible, offScreen, gone };

// The rect carries a reading only when the state is visible; in the other states it is
// default-made and must not be measured against.
struct HeldWindow {
    HeldWindowState state = HeldWindowState::gone;
    Rect rect;
};

HeldWindow readHeldWindow(WindowPerchTracker& tracker, std::uint32_t windowID) {
    const PerchWindowSnapshot snapshot = tracker.sampleNow(windowID);
    switch (snapshot.kind) {
        case PerchWindowSnapshot::Kind::visible: return {HeldWindowState::visible, snapshot.rect};
        // Listed but not on screen; the reading never reports occluded, it would count as such.
        case PerchWindowSnapshot::Kind::occluded:
        case PerchWindowSnapshot::Kind::minimized: return {HeldWindowState::offScreen, {}};
        case PerchWindowSnapshot::Kind::closedOrHidden: return {HeldWindowState::gone, {}};
    }
    // Reached only by a kind outside the listed cases, which then counts as a lost window.
    return {HeldWindowState::gone, {}};
}

// Measures the top-left corner alone, so a resize from the right or bottom edge counts as no move
// at all.
double holdCornerDistance(const Rect& a, const Rect& b) { return std::hypot(b.minX() - a.minX(), b.minY() - a.minY()); }

Point holdCornerMove(const Rect& from, const Rect& to) { return {to.minX() - from.minX(), to.minY() - from.minY()}; }

// The hold breaks when, without the mouse, the window did not grow, is no in-place shrink,
// and collapsed or jumped away.
bool breaksWindowHold(const Rect& reference, const Rect& now, bool mouseDown) {
    // While the button is down a move of any size is taken as the user's drag, and the pet follows
    // it.
    if (mouseDown) return false;
    const double dw = now.width() - reference.width();
    const double dh = now.height() - reference.height();
    // Growth on either side wins over everything after it: 400x300 turning into 410x200 keeps the
    // hold, although the height collapsed.
    if (dw > kHoldGrowthTolerancePt || dh > kHoldGrowthTolerancePt) return false;
    // Has to come before the size limits, since an in-place shrink could pass them and drop the
    // pet. The button is known to be up here, hence the fixed false.
    if (isInPlaceWindowShrink(false, reference, now)) return false;
    return dw <= -kHoldCollapsePt || (dw <= -kHoldBothShrinkPt && dh <= -kHoldBothShrinkPt) ||
           dh <= -kHoldCollapsePt || holdCornerDistance(reference, now) >= kHoldJumpPt;
}

// Two strokes at the edge, the second weaker.
double holdPawCurve(double t) {
    // Half a sine wave: 0 at 0.08 s, 1 at 0.26 s, 0 again at 0.44 s. The second stroke peaks at
    // 0.88 at 0.66 s. Both start and end at zero, so the pose never jumps.
    if (t >= 0.08 && t <= 0.44) return std::sin(std::numbers::pi * (t - 0.08) / 0.36);
    if (t >= 0.48 && t <= 0.84) return 0.88 * std::sin(std::numbers::pi * (t - 0.48) / 0.36);
    return 0;
}

double clampHoldScale(double f) { return std::clamp(f, 0.925, 1.075); }

// Carries over the clip, its frame range and its rate; the remaining fields of the step, if any,
// keep their defaults.
Diz77ClipStep holdClipStep(const Diz77PostureClips::HubTransitionStep& hub) {
    Diz77ClipStep step;
    step.clip = hub.clipID;
    step.startFrame = hub.startFrame;
    step.endFrame = hub.endFrame;
    step.rate = hub.rate;
    return step;
}

}  // namespace

// MARK: - The paw at the edge

void WindowPlays::stepWindowPaw(double dt) {
    // Without a gesture there is nothing to animate: the pet settles on the perch it still has, or
    // falls when it has none.
    if (!windowPawGesture_) {
        if (const auto& perch = hub_.activeWindowPerch()) {
            hub_.commitWindowPerch(*perch, true);
        } else {
            fallOffWindow();
        }
        return;
    }
    const WindowPawGesture gesture = *windowPawGesture_;
    const HeldWindow held = readHeldWindow(hub_.perchTracker(), gesture.anchor.windowID);
    switch (held.state) {
        case HeldWindowState::offScreen: hub_.fallsFamily().abortWindowMotionToFall(); return;
        case HeldWindowState::gone: fallOffWindow(); return;
        case HeldWindowState::visible: break;
    }
    const Rect n = held.rect;
    const bool mouseDown = isLeftMouseDown();
    // The stored anchor takes the new rect at the end of each step, so from the second step on
    // this compares with the previous frame, not with the start of the gesture.
    if (breaksWindowHold(gesture.anchor.windowRect, n, mouseDown)) {
        hub_.fallsFamily().abortWindowMotionToFall();
        return;
    }
    const double s = hub_.petSize();
    const Size canvas = hub_.canvasSize().value();
    WindowPerchAnchor anchor = gesture.anchor;
    // The new rect must be in the anchor first: the clamp and the usability test are handed only
    // the pet and canvas sizes, so they learn of the window through the anchor.
    anchor.windowRect = n;
    anchor.clampAnchorOffset(s);
    // With a pet of size 100, a window top at 80 is under the 86 needed and the pet falls, even if
    // the anchor itself is usable.
    if (!anchor.isUsable(s, canvas.width, canvas.height) || n.minY() < kHoldHeadroomBodies * s) {
        fallOffWindow();
        return;
    }
    // Slower moves do not interrupt the paw; the pet is simply carried along by the new stand
    // point further down.
    if (holdCornerDistance(gesture.lastWindowRect, n) >= kPawMoveToHangPt) {
        hub_.resetBodyTransform();
        if (mouseDown) {
            preHangOriginSpot_.reset();
            preHangStartedAt_ = 0;
        } else {
            // Kept before the hang begins to move the pet, so stepWindowHang can put it back if
            // the window leaves the screen soon after. A drag by the user clears the spot instead.
            preHangOriginSpot_ = hub_.petPos().value();
            preHangStartedAt_ = hub_.now();
        }
        startWindowHang(anchor, false, holdCornerMove(gesture.lastWindowRect, n), dt);
        return;
    }
    const double t = gesture.elapsed + dt;
    // With reduced motion the gesture ends on its first step, without a stroke being shown.
    if (t >= kPawSeconds || hub_.isReduceMotion()) {
        hub_.commitWindowPerch(anchor, true);
        return;
    }
    const double stroke = holdPawCurve(t);
    windowPawGesture_ = WindowPawGesture{anchor, t, n};
    hub_.setActiveWindowPerch(anchor);
    hub_.setPetPos(anchor.petStandPoint(s, canvas.width));
    // The stroke drives tilt, offset and scale together. At its peak of 1 the tilt is 3.6, inside
    // the limit of 4, and the body is 1.032 wide and 0.962 tall.
    hub_.setPerchProceduralTilt(std::clamp(3.6 * stroke, -4.0, 4.0));
    hub_.setPerchProceduralOffset(Size{4.2 * stroke, 5.0 * stroke});
    hub_.setPerchProceduralScale(Size{clampHoldScale(1 + 0.032 * stroke), clampHoldScale(1 - 0.038 * stroke)});
}

// MARK: - The hang

void WindowPlays::stepWindowHang(double dt) {
    if (!windowHangSim_) {
        fallOffWindow();
        return;
    }
    // Works on a copy that is stored again only after the simulator has stepped; the exits before
    // that leave the stored state as it was.
    WindowHangSimulator sim = *windowHangSim_;
    const HeldWindow held = readHeldWindow(hub_.perchTracker(), sim.anchor.windowID);
    const bool mouseDown = isLeftMouseDown();
    // Pressing the button in the middle of a hang also drops the return spot, because from then on
    // the user is moving the window.
    if (mouseDown) {
        preHangOriginSpot_.reset();
        preHangStartedAt_ = 0;
    }
    const double t = hub_.now();
    // A hang begun at 10.0 s still counts as recent at 10.8 s, but no longer at 11.0 s.
    const bool recent = preHangOriginSpot_ && t - preHangStartedAt_ <= kRecentHangSeconds;
    switch (held.state) {
        case HeldWindowState::offScreen:
            // The position is restored before the abort, so that the fall sets out from the old
            // spot. A window that is gone gets no such return.
            if (recent) hub_.setPetPos(*preHangOriginSpot_);
            hub_.fallsFamily().abortWindowMotionToFall();
            return;
        case HeldWindowState::gone: fallOffWindow(); return;
        case HeldWindowState::visible: break;
    }
    const Rect n = held.rect;
    const double s = hub_.petSize();
    const Size canvas = hub_.canvasSize().value();

    // Tested before the hold check and the simulator: breaksWindowHold lets an in-place shrink
    // pass, so without this branch it would reach the simulator like any other change. Here the
    // hang ends at once, on the perch if there is room, else in a fall.
    if (isInPlaceWindowShrink(mouseDown, sim.anchor.windowRect, n)) {
        WindowPerchAnchor anchor = sim.anchor;
        anchor.windowRect = n;
        anchor.clampAnchorOffset(s);
        preHangOriginSpot_.reset();
        preHangStartedAt_ = 0;
        if (anchor.isUsable(s, canvas.width, canvas.height) && n.minY() >= kHoldHeadroomBodies * s) {
            hub_.commitWindowPerch(anchor, false);
        } else {
            fallOffWindow();
        }
        return;
    }
    if (breaksWindowHold(sim.anchor.windowRect, n, mouseDown)) {
        hub_.fallsFamily().abortWindowMotionToFall();
        return;
    }

    const WindowHangStepResult result = sim.step(hub_.isReduceMotion(), dt, n, s, canvas.width, canvas.height);
    // Stored before the result is handled, because the climb branch clears this member and a later
    // write would bring the hang back.
    windowHangSim_ = sim;
    hub_.setActiveWindowPerch(sim.anchor);

    if (const auto* hanging = std::get_if<WindowHangStepResult::Hanging>(&result.value)) {
        const auto kick = ledgeKickUntil_.value();
        // A kick whose time is up lingers while the window is nearly still, and is cleared here
        // once the smoothed speed reaches 20 points a second.
        if (kick && t >= *kick &&
            std::hypot(sim.smoothedVelocity.x, sim.smoothedVelocity.y) >= kKickEndsWhenMovingSpeed)
            ledgeKickUntil_.set(std::nullopt);
        hub_.setPetPos(hanging->point);
        hub_.setSwingTilt(hanging->swingAngle);
        hub_.setPerchProceduralScale(hanging->scale);
        // An absent facing leaves the pet as it is, and an unchanged one is not set again.
        if (hanging->facingLeft && *hanging->facingLeft != hub_.facingLeft().value()) {
            hub_.setFacingLeft(*hanging->facingLeft);
        }
        hub_.clampPetIntoCanvas();
    } else if (const auto* fall = std::get_if<WindowHangStepResult::Fall>(&result.value)) {
        hub_.fallsFamily().fallOffWindow(fall->shakenOff, false, fall->velocity);
    } else if (const auto* climb = std::get_if<WindowHangStepResult::Climb>(&result.value)) {
        const auto kick = ledgeKickUntil_.value();
        // The simulator may ask for the climb while the kick is still running. The request is put
        // off: the hang stays stored and is stepped again next frame.
        if (kick && t < *kick) {
            // Still kicking at the ledge: hold on where the hang has got to.
            const Point stand = climb->anchor.petStandPoint(s, canvas.width);
            const double lo = kHoldSideMarginBodies * s;
            // Keeps the upper bound from dropping below the lower one, which std::clamp requires.
            // On a canvas 80 wide with a pet of size 100, both bounds become 46.
            const double hi = std::max(lo, canvas.width - lo);
            const double perchY = n.minY() - kHoldStandAboveBodies * s;
            const double hangY = n.minY() + kHoldHangBelowBodies * s;
            // The height runs between the standing and hanging levels by drop progress. With a pet
            // of size 100 and a window top at 500 these are 456 and 534, so a progress of 0.5
            // gives 495.
            hub_.setPetPos({std::clamp(stand.x + sim.horizontalLag, lo, hi),
                            perchY + (hangY - perchY) * std::clamp(sim.dropProgress, 0.0, 1.0)});
            return;
        }
        ledgeKickUntil_.set(std::nullopt);
        preHangOriginSpot_.reset();
        preHangStartedAt_ = 0;
        // The member is cleared before the climb starts; the local copy still supplies the hang's
        // state to startWindowClimb.
        windowHangSim_.reset();
        startWindowClimb(climb->anchor, sim);
    }
}

// MARK: - The climb

void WindowPlays::placeOnWindowTopForClimb(const WindowPerchAnchor& anchor) {
    // A timed climb places the pet at its standing point from the first frame, so the rise itself
    // is left to the clip. Swing and scale left over from the hang are cleared for the same
    // reason.
    hub_.setPetPos(anchor.petStandPoint(hub_.petSize(), hub_.canvasSize().value().width));
    if (hub_.facingLeft().value()) hub_.setFacingLeft(false);
    hub_.setSwingTilt(0);
    hub_.setPerchProceduralScale(Size{1, 1});
}

// Tries three ways in order: the stage clip, then the flow clip, then the simulator, which needs
// no clip and so is the last resort. Each way leaves just one of flowWindowClimb_ and
// windowClimbSim_ set.
void WindowPlays::startWindowClimb(const WindowPerchAnchor& anchor, const WindowHangSimulator& hang) {
    const double t = hub_.now();
    const auto timedClimb = [&](double duration, bool stage) {
        // All three rects start out equal, but only the origin stays fixed later. The playback
        // start is left empty until the clip is seen to be showing.
        flowWindowClimb_ = FlowWindowClimbState{.anchor = anchor,
                                                .originWindowRect = anchor.windowRect,
                                                .lastWindowRect = anchor.windowRect,
                                                .startedAt = t,
                                                .playbackStartedAt = std::nullopt,
                                                .duration = duration,
                                                .isV5StageClimb = stage};
        windowClimbSim_.reset();
        placeOnWindowTopForClimb(anchor);
    };

    bool started = false;
    if (hub_.flowClipsFamily().canUseStageHangClips()) {
        const auto step = hub_.flowClipsFamily().hangClimbStep();
        const auto& catalog = hub_.clipStage().catalog();
        // A missing step or catalogue gives a null clip, and the next way is tried.
        const Diz77ClipInfo* clip = step && catalog ? catalog->clip(step->clipID) : nullptr;
        const ClipPlanOptions options{
            .underlay = CharacterState::idle, .holdState = std::nullopt, .endsInSit = true, .holdsLastFrame = false};
        // The pet faces right on the top once it has climbed.
        // As the hang clip: at the system priority, past the leap-and-walk gate.
        if (clip && hub_.requestClip(Diz77ClipPlan::Kind::locomotion, {holdClipStep(*step)}, options,
                                     ClipRequestStart::play(SeamlessInterruptPriority::system), {false})) {
            // Length is frames divided by rate times fps: 60 frames at rate 1 and 30 fps take 2 s.
            // A range under 2 frames counts as one, and the divisor is held at 1 or more so that a
            // zero rate cannot divide by zero.
            double frames = static_cast<double>(step->endFrame - step->startFrame);
            if (frames < 2) frames = 1;
            timedClimb(std::max(kStageClimbMinSeconds, frames / std::max(1.0, step->rate * clip->fps)), true);
            started = true;
        }
    }
    if (!started && canUseFlowWindowClimb()) {
        const double duration = hub_.flowClipsFamily()
                                    .flowClipDurationSeconds(MacFlowClipCatalog::kWindowClimbUpID)
                                    .value_or(kFlowClimbFallbackSeconds);
        // Bounds the length either way: an unknown clip length falls back to 4.8 s and is then cut
        // to 3.88 s.
        timedClimb(std::clamp(duration, kFlowClimbMinSeconds, kFlowClimbMaxSeconds), false);
        started = true;
    }
    if (!started) {
        // Cleared because stepWindowClimb looks at the timed climb first and would otherwise never
        // step the simulator.
        flowWindowClimb_.reset();
        windowClimbSim_ = WindowClimbSimulator::fromHang(hang, anchor);
    }
    hub_.setActivity(PlaygroundActivity::Kind::windowClimbingUp);
}

void WindowPlays::stepWindowClimb(double dt) {
    if (flowWindowClimb_) {
        stepTimedWindowClimb(dt);
    } else if (windowClimbSim_) {
        stepSimulatedWindowClimb(dt);
    } else {
        fallOffWindow();
    }
}

// Keeps the pet at the top while the clip plays, follows small window moves, and goes back to a
// hang on larger ones. Each exit clears flowWindowClimb_ before handing over.
void WindowPlays::stepTimedWindowClimb(double dt) {
    FlowWindowClimbState climb = *flowWindowClimb_;
    const HeldWindow held = readHeldWindow(hub_.perchTracker(), climb.anchor.windowID);
    switch (held.state) {
        case HeldWindowState::offScreen:
            flowWindowClimb_.reset();
            hub_.fallsFamily().abortWindowMotionToFall();
            return;
        case HeldWindowState::gone:
            flowWindowClimb_.reset();
            fallOffWindow();
            return;
        case HeldWindowState::visible: break;
    }
    const Rect n = held.rect;
    // Compares with the previous frame's rect, so the collapse and jump limits apply to one
    // frame's change.
    if (breaksWindowHold(climb.lastWindowRect, n, isLeftMouseDown())) {
        flowWindowClimb_.reset();
        hub_.fallsFamily().abortWindowMotionToFall();
        return;
    }
    const double s = hub_.petSize();
    const Size canvas = hub_.canvasSize().value();
    WindowPerchAnchor anchor = climb.anchor;
    anchor.windowRect = n;
    anchor.clampAnchorOffset(s);
    hub_.setActiveWindowPerch(anchor);
    if (!anchor.isUsable(s, canvas.width, canvas.height) || n.minY() < kHoldHeadroomBodies * s) {
        flowWindowClimb_.reset();
        fallOffWindow();
        return;
    }
    if (holdCornerDistance(climb.lastWindowRect, n) >= kTimedClimbFrameMovePt ||
        holdCornerDistance(climb.originWindowRect, n) >= kTimedClimbDriftPt) {
        flowWindowClimb_.reset();
        // The hang is given the move since the last frame, not the whole drift, even when it was
        // the drift that ended the climb.
        startWindowHang(anchor, true, holdCornerMove(climb.lastWindowRect, n), dt);
        return;
    }
    placeOnWindowTopForClimb(anchor);
    hub_.clampPetIntoCanvas();

    const double t = hub_.now();
    // The clock for the clip starts on the first frame it is seen ready, so a slow start does not
    // cut the clip short unless the overall limit below is reached.
    if (!climb.playbackStartedAt) {
        if (climb.isV5StageClimb) {
            const auto& plan = hub_.clipStage().activePlan();
            if (hub_.clipStage().isVideoVisible().value() && plan && !plan->steps.empty() &&
                plan->steps.front().clip == kStageClimbClipID)
                climb.playbackStartedAt = t;
        } else if (hub_.flowClipsFamily().flowOverlayReadyClipID().value() ==
                   std::optional<std::string>(MacFlowClipCatalog::kWindowClimbUpID)) {
            climb.playbackStartedAt = t;
        }
    }
    climb.anchor = anchor;
    // Only the last rect moves on; originWindowRect stays, which is what lets slow drift add up.
    climb.lastWindowRect = n;
    flowWindowClimb_ = climb;

    bool ended = false;
    if (climb.playbackStartedAt) {
        const bool played = t - *climb.playbackStartedAt >= climb.duration;
        // A stage clip may also end early, when the stage goes idle; a flow clip ends by time
        // alone.
        ended = climb.isV5StageClimb ? hub_.clipStage().phase().value() == Diz77ClipStage::Phase::idle || played
                                     : played;
    } else {
        ended = climb.duration <= 0;
    }
    // This limit runs from the start of the climb and holds whether or not the clip has shown. A 2
    // s climb begun at 10.0 s ends by 13.2 s, even if its clip appeared only at 11.5 s.
    if (!ended && (t - climb.startedAt >= climb.duration + kTimedClimbGraceSeconds || hub_.isReduceMotion())) {
        ended = true;
    }
    if (!ended) return;

    flowWindowClimb_.reset();
    if (hub_.facingLeft().value()) hub_.setFacingLeft(false);
    // Matches the stage clip's plan, which ends in a sit, so the pet rests in the pose the clip
    // leaves it in.
    anchor.restPosture = WindowRestPosture::sitting;
    hub_.commitWindowPerch(anchor, false);
}

// The climb without a clip: the simulator supplies position, swing and scale for each frame, and
// its result decides whether the pet climbs on, perches, hangs again or falls.
void WindowPlays::stepSimulatedWindowClimb(double dt) {
    WindowClimbSimulator sim = *windowClimbSim_;
    const HeldWindow held = readHeldWindow(hub_.perchTracker(), sim.anchor.windowID);
    switch (held.state) {
        case HeldWindowState::offScreen: hub_.fallsFamily().abortWindowMotionToFall(); return;
        case HeldWindowState::gone: fallOffWindow(); return;
        case HeldWindowState::visible: break;
    }
    const Rect n = held.rect;
    if (breaksWindowHold(sim.anchor.windowRect, n, isLeftMouseDown())) {
        hub_.fallsFamily().abortWindowMotionToFall();
        return;
    }
    const Size canvas = hub_.canvasSize().value();
    const WindowClimbStepResult result =
        sim.step(hub_.isReduceMotion(), dt, n, hub_.petSize(), canvas.width, canvas.height);
    // Stored before the result is read, since the window-moved branch clears it again before
    // starting a new hang.
    windowClimbSim_ = sim;
    hub_.setActiveWindowPerch(sim.anchor);
    if (const auto* climbing = std::get_if<WindowClimbStepResult::Climbing>(&result.value)) {
        hub_.setPetPos(climbing->point);
        hub_.setSwingTilt(climbing->swingAngle);
        hub_.setPerchProceduralScale(climbing->scale);
        hub_.clampPetIntoCanvas();
    } else if (const auto* finished = std::get_if<WindowClimbStepResult::Finished>(&result.value)) {
        hub_.commitWindowPerch(finished->anchor, true);
    } else if (const auto* moved = std::get_if<WindowClimbStepResult::WindowMoved>(&result.value)) {
        // The climb is dropped first; the new hang takes its anchor and the window's move from the
        // simulator's result.
        windowClimbSim_.reset();
        startWindowHang(moved->anchor, false, moved->delta, dt);
    } else if (std::holds_alternative<WindowClimbStepResult::Lost>(result.value)) {
        fallOffWindow();
    }
}

}  // namespace nappaw
