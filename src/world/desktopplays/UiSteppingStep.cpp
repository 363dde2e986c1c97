// The interface-stepping play, frame by frame: down to the floor, along it to a take-off
// point, then leap by leap up (or down) the planned staircase with a short pause on every
// element while it gives way, and at the end a window perch, a rest on the top text, a row
// perch or a pause on the floor.
//
// The step works on a copy of the stored session. Whatever it calls that may store a
// session in the meantime (the leap's touchdown, the slice prefetch) is followed by a fresh
// read of the stored value, continued only while it belongs to the same generation; a copy
// of a cancelled or replaced session is never written back.
#include "world/desktopplays/UiStepping.hpp"
#include "world/desktopplays/WatchWriting.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "motion/MacMotionParamsStore.hpp"
#include "world/WorldHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/rowperch/RowPerch.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

using StepKind = PlaygroundActivity::Kind;
using StepPhase = UiStepping::Session::Phase;
using StepLeg = PlaygroundMoveLeg;

constexpr double kStepGlideSpeed = 380;       // pt/s when a leap did not start
constexpr double kStepGlideArrivalPt = 10;
constexpr double kStepWalkSpeed = 260;        // pt/s straight to the take-off point
constexpr double kStepWalkArrivalPt = 8;
constexpr double kStepLeapAtOnceFactor = 0.9; // × maxLeapUpDXBodies
constexpr double kStepTakeoffShortBodies = 0.85;
constexpr double kStepCanvasMarginBodies = 0.6;
constexpr double kStepCentreAboveFeet = 0.44;
constexpr double kStepPauseWaveFraction = 0.55;
constexpr double kStepPauseFloor = 0.22;
constexpr double kStepPauseLeast = 0.08;
constexpr double kStepTopTextRestSeconds = 2.2;
constexpr double kStepFirstRowRestMin = 2.5;
constexpr double kStepFirstRowRestMax = 4.5;

}  // namespace

void UiStepping::stepUiStepping(double dt, double now) {
    if (!uiSteppingSession_) {
        hub_.setActivity(StepKind::returningToTree);
        return;
    }
    UiStepping::Session session = *uiSteppingSession_;
    if (!session.currentStep()) {
        finishUiStepping(std::move(session), now);
        return;
    }
    switch (session.phase) {
        case StepPhase::hopToFloor: stepUiHopToFloor(std::move(session), dt); return;
        case StepPhase::walkToTakeoff: stepUiWalkToTakeoff(std::move(session), dt, now); return;
        case StepPhase::leapingStep: stepUiLeapingStep(std::move(session), dt, now); return;
        case StepPhase::pauseOnStep: {
            session.waveElapsed += dt;
            if (session.currentStep()->surface) stepUiStepSinkAndTilt(session);
            if (now >= session.settleUntil) {
                hub_.resetBodyTransform();
                session.currentStepIndex += 1;
                if (!session.currentStep()) {
                    finishUiStepping(std::move(session), now);
                    return;
                }
                session.phase = StepPhase::leapingStep;
            }
            storeUiSteppingSession(std::move(session));
            return;
        }
        case StepPhase::restOnTopText:
            if (now >= session.settleUntil) {
                endUiSteppingSession();
                hub_.typingCompanionFamily().returnFromTypingSpot();
            }
            return;
        case StepPhase::rowPerchSitting:
        case StepPhase::rowPerchDozing:
        case StepPhase::rowPerchWalking: hub_.rowPerchFamily().stepUiRowPerch(std::move(session), dt, now); return;
    }
}

void UiStepping::stepUiHopToFloor(UiStepping::Session session, double dt) {
    auto& L = hub_.locomotion();
    const auto floorTarget = [this] { return hub_.propsFamily().floorPointBesideFurniture(); };
    if (!L.moveLeg) {
        const Point target = floorTarget();
        const bool started = hub_.leapsFamily().startLeapTo(target);
        L.moveLeg = started ? StepLeg::leap : StepLeg::fallback;
        return;
    }
    if (*L.moveLeg == StepLeg::leap) {
        const Point target = floorTarget();
        switch (hub_.leapsFamily().stepLeap(dt)) {
            case LeapStepResult::flying: return;
            case LeapStepResult::stopped: L.moveLeg = StepLeg::fallback; return;
            case LeapStepResult::arrived: break;
        }
        L.moveLeg.reset();
        if (!L.pendingGuidedHandoffTarget) hub_.setPetPos(target);
        if (!uiSteppingSessionIs(session.generation)) return;
        session = *uiSteppingSession_;
        session.phase = StepPhase::walkToTakeoff;
        storeUiSteppingSession(std::move(session));
        return;
    }
    // A walk or no leap: glide straight there.
    const Point target = floorTarget();
    const Point p = hub_.petPos().value();
    const double d = std::hypot(target.x - p.x, target.y - p.y);
    if (d <= kStepGlideArrivalPt) {
        hub_.setPetPos(target);
        L.moveLeg.reset();
        session.phase = StepPhase::walkToTakeoff;
        storeUiSteppingSession(std::move(session));
        return;
    }
    const double step = std::min(std::max(dt, 0.0) * kStepGlideSpeed, d);
    if (std::abs(target.x - p.x) > 0.5) hub_.setFacingLeft(target.x < p.x);
    hub_.setPetPos({p.x + (target.x - p.x) / d * step, p.y + (target.y - p.y) / d * step});
}

void UiStepping::stepUiWalkToTakeoff(UiStepping::Session session, double dt, double now) {
    auto& L = hub_.locomotion();
    const MacUiHopStep& step = *session.currentStep();
    const double body = hub_.petSize();
    const Point p = hub_.petPos().value();
    if (!L.moveLeg &&
        std::abs(step.x - p.x) <= kStepLeapAtOnceFactor * hub_.services().params.value("maxLeapUpDXBodies") * body) {
        session.phase = StepPhase::leapingStep;
        storeUiSteppingSession(std::move(session));
        return;
    }
    const double side = step.x <= p.x ? 1 : -1;
    const double x0 = step.x + side * kStepTakeoffShortBodies * body;
    const double margin = kStepCanvasMarginBodies * body;
    const double takeoffX =
        std::min(std::max(margin, x0), std::max(margin, hub_.canvasSize().value().width - margin));

    switch (hub_.walksFamily().stepFloorLegTo(takeoffX, dt, now, kStepWalkSpeed, kStepWalkArrivalPt)) {
        case PlaygroundFloorLegStep::moving: return;
        case PlaygroundFloorLegStep::walked:
            if (!uiSteppingSessionIs(session.generation)) return;
            session = *uiSteppingSession_;
            break;
        case PlaygroundFloorLegStep::arrivedByHand: break;
    }
    session.phase = StepPhase::leapingStep;
    storeUiSteppingSession(std::move(session));
}

void UiStepping::stepUiLeapingStep(UiStepping::Session session, double dt, double now) {
    auto& L = hub_.locomotion();
    const std::uint64_t generation = session.generation;
    const int index = session.currentStepIndex;
    const MacUiHopStep step = *session.currentStep();
    const Point landing{step.x, step.footY - kStepCentreAboveFeet * hub_.petSize()};

    if (!L.moveLeg) {
        if (!session.prefetchedImages.contains(index)) prefetchStepSlice(index, session);
        if (!uiSteppingSessionIs(generation)) return;
        prefetchStepSlice(index + 1, *uiSteppingSession_);
        if (!uiSteppingSessionIs(generation)) return;
        session = *uiSteppingSession_;
        const bool started =
            hub_.leapsFamily().startLeapTo(landing);
        L.moveLeg = started ? StepLeg::leap : StepLeg::fallback;
        if (!started) return;
        // A started leap is advanced in the same frame.
    }

    if (*L.moveLeg == StepLeg::leap) {
        const LeapStepResult result = hub_.leapsFamily().stepLeap(dt);
        // The leap's landing moment may have fired the touchdown, which stores the session.
        if (!uiSteppingSessionIs(generation)) {
            if (result != LeapStepResult::flying) L.moveLeg.reset();
            return;
        }
        session = *uiSteppingSession_;
        switch (result) {
            case LeapStepResult::flying:
                if (session.touchdownFiredStepIndex == index && step.surface) {
                    session.waveElapsed += dt;
                    stepUiStepSinkAndTilt(session);
                    storeUiSteppingSession(std::move(session));
                }
                return;
            case LeapStepResult::stopped: L.moveLeg = StepLeg::fallback; return;
            case LeapStepResult::arrived: break;
        }
        L.moveLeg.reset();
        if (!L.pendingGuidedHandoffTarget) hub_.setPetPos(landing);
        arriveOnUiStep(step, session, now);
        storeUiSteppingSession(std::move(session));
        return;
    }

    // A walk or a leap that did not start: glide to the landing point.
    if (!hub_.walksFamily().glideTo(landing, dt, kStepGlideSpeed, kStepGlideArrivalPt)) return;
    L.moveLeg.reset();
    arriveOnUiStep(step, session, now);
    storeUiSteppingSession(std::move(session));
}

void UiStepping::arriveOnUiStep(const MacUiHopStep& step, UiStepping::Session& session, double now) {
    // A watch of the user's writing lands facing the caret, whichever way its last leap went.
    hub_.watchWritingFamily().holdWatchWritingFacingOnArrival(session);
    if (!step.surface) {
        // The window top or the floor ends the staircase on the next frame.
        session.currentStepIndex = static_cast<int>(session.steps.size());
        return;
    }
    if (session.touchdownFiredStepIndex != session.currentStepIndex) {
        storeUiSteppingSession(session);
        fireUiStepTouchdown(now);
        if (uiSteppingSessionIs(session.generation)) session = *uiSteppingSession_;
    }
    const double pause = std::max(kStepPauseWaveFraction * session.waveDuration, kStepPauseFloor) - session.waveElapsed;
    session.settleUntil = now + std::max(kStepPauseLeast, pause);
    session.phase = StepPhase::pauseOnStep;
}

void UiStepping::finishUiStepping(UiStepping::Session session, double now) {
    if (session.isDescending) {
        endUiSteppingSession();
        // The pause is drawn between groundReturnPauseMinSeconds and ...MaxSeconds.
        hub_.settlingFamily().startGroundPause(0, true);
        return;
    }
    if (session.startTypingOnLanding) {
        endUiSteppingSession();
        if (!session.includeWindowTop) {
            hub_.setActivity(StepKind::groundPaused);
            if (!hub_.typingCompanionFamily().requestTypingComeOver(true, session.anchor.windowID)) hub_.typingCompanionFamily().returnFromTypingSpot();
        } else {
            hub_.commitWindowPerch(session.anchor, false);
            if (!hub_.typingCompanionFamily().requestTypingComeOver(true, std::nullopt)) hub_.commitWindowPerch(session.anchor, true);
        }
        return;
    }
    if (session.includeWindowTop) {
        endUiSteppingSession();
        hub_.commitWindowPerch(session.anchor, true);
        return;
    }

    session.currentStepIndex = std::max(0, static_cast<int>(session.steps.size()) - 1);
    if (session.allowRowPerch) {
        session.phase = StepPhase::rowPerchSitting;
        session.hasCompletedInitialRest = false;
        session.rowRestUntil =
            now + kStepFirstRowRestMin +
            (kStepFirstRowRestMax - kStepFirstRowRestMin) * hub_.services().random.nextUnit();
        session.lastHostWatchAt = now;
        session.lastRowRescanAt = now;
        const std::uint64_t generation = session.generation;
        storeUiSteppingSession(std::move(session));
        if (!uiSteppingSessionIs(generation)) return;
        if (hub_.canPlayCatalogClips()) (void)hub_.rowPerchFamily().playRowPerchOneOffClip("act.lookaround", "lookaround");
        hub_.rowPerchFamily().scheduleRowPerchWatch(now);
        hub_.stopMotionLoopIfIdle();
        return;
    }
    session.phase = StepPhase::restOnTopText;
    session.settleUntil = now + kStepTopTextRestSeconds;
    storeUiSteppingSession(std::move(session));
}

}  // namespace nappaw
