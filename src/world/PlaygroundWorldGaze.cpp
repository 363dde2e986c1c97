// The pet's eyes and the pointer: the gaze toward the pointer, the turn toward a pointer
// that stays on the other side, the wand input's change hook, and how the gaze is drawn.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/wand/WandChase.hpp"

namespace nappaw {

using K = PlaygroundActivity::Kind;

namespace {

// The gaze saturates beyond this distance, in points, and is at full strength from half of it.
constexpr double kGazeFullDistancePt = 180;
constexpr double kGazeStrengthDistancePt = 90;
// The gaze's grid: components are multiples of 1/25, so small moves republish nothing.
constexpr double kGazeSteps = 25;
// The side must hold this long before the pet turns, and is looked at again just after.
constexpr double kGazeTurnHoldSeconds = 0.6;
constexpr double kGazeTurnRecheckSeconds = 0.63;
// Drawn limits of the gaze, in degrees and points.
constexpr double kMaxGazeTiltDegrees = 4;
constexpr double kMaxAudioSwayDegrees = 1.8;
// The drawn wand keeps this far from the canvas edges, in points.
constexpr double kWandEdgeX = 20;
constexpr double kWandEdgeY = 16;
// Pointer moves of this much or less leave the drawn wand alone.
constexpr double kWandJitterPt = 0.5;
constexpr double kWandSwayPerPt = -0.75;
constexpr double kMaxWandSwayDegrees = 24;

double gazeComponent(double t) {
    if (!(t < 1)) return 1;
    return std::round(std::max(t, -1.0) * kGazeSteps) / kGazeSteps;
}

}  // namespace

void PlaygroundWorld::updatePetGaze(Point screen) {
    if (!isCursorPlayAllowed() || director_->presence().value() == PelkoPresence::dozing) {
        if (petGaze_.value() != PetCursorGaze{}) setPetGaze({});
        return;
    }
    if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return;
    // Desktop points are y-down like the canvas, so the offset is the canvas point's.
    const Point canvas = canvasPoint(screen);
    const Point pos = petPos_.value();
    const double dx = canvas.x - pos.x;
    const double dy = canvas.y - pos.y;
    const double dist = std::hypot(dx, dy);
    considerGazeTurn(dx);
    const double strength = std::min(dist / kGazeStrengthDistancePt, 1.0);
    const double scale = std::max(dist, kGazeFullDistancePt);
    const PetCursorGaze gaze{gazeComponent(strength * dx / scale), gazeComponent(strength * dy / scale)};
    if (gaze != petGaze_.value()) setPetGaze(gaze);
}

void PlaygroundWorld::considerGazeTurn(double dx) {
    const double deadZone = services_.params.value("gazeTurnDeadZoneBodies") * petSize();
    if (!(std::abs(dx) > deadZone)) {
        gazeTurnCandidate_.reset();
        return;
    }
    const bool wantLeft = dx < 0;
    if (wantLeft == facingLeft_.value()) {
        gazeTurnCandidate_.reset();
        return;
    }
    const double t = now();
    if (gazeTurnCandidate_ && gazeTurnCandidate_->left == wantLeft) {
        if (t - gazeTurnCandidate_->since >= kGazeTurnHoldSeconds) {
            gazeTurnCandidate_.reset();
            setFacingLeft(wantLeft);
        }
        return;
    }
    gazeTurnCandidate_ = GazeTurnCandidate{wantLeft, t};
    // A pointer that stops on the new side sends no more moves: look again once the hold is over.
    gazeTurnTask_ = services_.runLoop.schedule(kGazeTurnRecheckSeconds, weakly([](PlaygroundWorld& self) {
        if (!self.isCursorPlayAllowed()) return;
        self.updatePetGaze(self.wandInput_->mouseScreenLocation);
    }));
}

void PlaygroundWorld::wandDidActivate() {
    const Point p = wandInput_->mouseScreenLocation;
    cursorPlay_->sampleMouseSpeed(p);
    const bool active = isWandActive();
    const bool was = wasWandActive_;
    wasWandActive_ = active;
    if (active != was) refreshExecutionPowerState();
    if (!active) {
        updatePetGaze(p);
        wandChaseFamily_->syncWandChase();
        return;
    }
    if (activity_.value().kind != K::wandChasing && petGaze_.value() != PetCursorGaze{}) setPetGaze({});
    const Point q = wandWindowPoint(p);
    const Point old = wandWindowPoint_.value();
    if (!was) {
        wandWindowPoint_.set(q);
        wandSwayAngle_.set(0);
    } else if (std::hypot(q.x - old.x, q.y - old.y) > kWandJitterPt) {
        wandWindowPoint_.set(q);
        wandSwayAngle_.set(std::clamp((q.x - old.x) * kWandSwayPerPt, -kMaxWandSwayDegrees, kMaxWandSwayDegrees));
    }
    wandChaseFamily_->syncWandChase();
}

Point PlaygroundWorld::wandWindowPoint(Point screen) const {
    const Point c = canvasPoint(screen);
    const Size canvas = canvasSize_.value();
    const double maxX = std::max(canvas.width - kWandEdgeX, kWandEdgeX);
    const double maxY = std::max(canvas.height - kWandEdgeY, kWandEdgeY);
    return {std::clamp(c.x, kWandEdgeX, maxX), std::clamp(c.y, kWandEdgeY, maxY)};
}

bool PlaygroundWorld::isGazeFreeActivity() const {
    switch (activity_.value().kind) {
        case K::jumpingToWindow:
        case K::windowHanging:
        case K::windowClimbingUp:
        case K::falling:
        case K::typingCompanion:
        case K::webPlay: return true;
        case K::arrivingPawLand:
        case K::arrivingClimb:
        case K::departingHopDown:
        case K::departingRunOff:
        case K::returnFailedClimb:
        case K::perchedTop:
        case K::perchedMid:
        case K::scratchingPost:
        case K::windowPerched:
        case K::windowPawingEdge:
        case K::windowStrolling:
        case K::desktopIconStroll:
        case K::propVisit:
        case K::wandPouncePrep:
        case K::wandChasing:
        case K::scruffHeld:
        case K::returningToTree:
        case K::sedentaryStretchPrep:
        case K::hopping:
        case K::waitingForLift:
        case K::cursorPlay:
        case K::groundPaused:
        case K::uiStepping:
        case K::iconPush:
        case K::progressWatch:
        case K::dockPatrol: return false;
    }
    return false;
}

bool PlaygroundWorld::isProceduralPoseActivity() const {
    switch (activity_.value().kind) {
        case K::windowPawingEdge:
        case K::desktopIconStroll:
        case K::uiStepping:
        case K::iconPush:
        case K::progressWatch:
        case K::dockPatrol: return true;
        case K::arrivingPawLand:
        case K::arrivingClimb:
        case K::departingHopDown:
        case K::departingRunOff:
        case K::returnFailedClimb:
        case K::perchedTop:
        case K::perchedMid:
        case K::scratchingPost:
        case K::jumpingToWindow:
        case K::windowPerched:
        case K::windowStrolling:
        case K::windowHanging:
        case K::windowClimbingUp:
        case K::propVisit:
        case K::wandPouncePrep:
        case K::wandChasing:
        case K::scruffHeld:
        case K::falling:
        case K::returningToTree:
        case K::sedentaryStretchPrep:
        case K::hopping:
        case K::waitingForLift:
        case K::cursorPlay:
        case K::groundPaused:
        case K::typingCompanion:
        case K::webPlay: return false;
    }
    return false;
}

double PlaygroundWorld::gazeTiltDegrees() const {
    const double procedural = std::clamp(perchProceduralTilt_.value(), -kMaxGazeTiltDegrees, kMaxGazeTiltDegrees);
    if (locomotion_.leap) return procedural;
    if (locomotion_.minimizePauseActive || isGazeFreeActivity()) return 0;
    if (isProceduralPoseActivity()) return procedural;
    double base = 0;
    if (isPerchedAtRest() && director_->presence().value() != PelkoPresence::dozing && !isWandActive()) {
        base = std::clamp(directAudioSwayTiltDegrees_.value(), -kMaxAudioSwayDegrees, kMaxAudioSwayDegrees);
    }
    const PetCursorGaze gaze = petGaze_.value();
    if (gaze == PetCursorGaze{}) return base;
    // Seen from the pet: a left-facing pet is drawn mirrored.
    const double gx = facingLeft_.value() ? -gaze.normalizedX : gaze.normalizedX;
    return std::clamp(base + 1.6 * gx + 3.8 * gaze.normalizedY, -kMaxGazeTiltDegrees, kMaxGazeTiltDegrees);
}

Size PlaygroundWorld::gazeOffset() const {
    if (locomotion_.leap || locomotion_.minimizePauseActive || isGazeFreeActivity()) return {0, 0};
    if (isProceduralPoseActivity()) return perchProceduralOffset_.value();
    const PetCursorGaze gaze = petGaze_.value();
    if (gaze == PetCursorGaze{}) return {0, 0};
    const double gx = facingLeft_.value() ? -gaze.normalizedX : gaze.normalizedX;
    const double ny = gaze.normalizedY;
    // Leaning up toward a pointer above goes further than down toward one below.
    return {5 * gx, ny < 0 ? 5.5 * ny : 2.5 * ny};
}

JellyFrame PlaygroundWorld::cursorGazePose() const {
    const PetCursorGaze gaze = petGaze_.value();
    return JellyFrame::cursorGaze(gaze.normalizedX, gaze.normalizedY);
}

Size PlaygroundWorld::gazeBodyScale() const {
    const PetCursorGaze gaze = petGaze_.value();
    if (gaze == PetCursorGaze{}) return {1, 1};
    const double ny = gaze.normalizedY;
    if (ny < 0) return {1 + 0.045 * ny, 1 - 0.065 * ny};
    return {1 + 0.04 * ny, 1 - 0.05 * ny};
}

PlaygroundQuartzSpace PlaygroundWorld::quartzSpace() const {
    // The screen frames are already in the root window's space (top-left origin, y down).
    return {screenFullFrame_, screenVisibleFrame_};
}

}  // namespace nappaw
