// The pet's eyes and the pointer: the gaze toward the pointer, the turn toward a pointer
// that stays on the other side, the wand input's change hook, and how the gaze is drawn.
#include <algorithm>
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/WorldHub.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/gaze/Gaze.hpp"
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

Gaze::Gaze(WorldHub& hub) : hub_(hub) {}

void Gaze::updatePetGaze(Point screen) {
    if (!hub_.isCursorPlayAllowed() || hub_.director().presence().value() == PelkoPresence::dozing) {
        if (hub_.petGaze().value() != PetCursorGaze{}) hub_.setPetGaze({});
        return;
    }
    if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return;
    // Desktop points are y-down like the canvas, so the offset is the canvas point's.
    const Point canvas = hub_.canvasPoint(screen);
    const Point pos = hub_.petPos().value();
    const double dx = canvas.x - pos.x;
    const double dy = canvas.y - pos.y;
    const double dist = std::hypot(dx, dy);
    considerGazeTurn(dx);
    const double strength = std::min(dist / kGazeStrengthDistancePt, 1.0);
    const double scale = std::max(dist, kGazeFullDistancePt);
    const PetCursorGaze gaze{gazeComponent(strength * dx / scale), gazeComponent(strength * dy / scale)};
    if (gaze != hub_.petGaze().value()) hub_.setPetGaze(gaze);
}

void Gaze::considerGazeTurn(double dx) {
    const double deadZone = hub_.services().params.value("gazeTurnDeadZoneBodies") * hub_.petSize();
    if (!(std::abs(dx) > deadZone)) {
        gazeTurnCandidate_.reset();
        return;
    }
    const bool wantLeft = dx < 0;
    if (wantLeft == hub_.facingLeft().value()) {
        gazeTurnCandidate_.reset();
        return;
    }
    const double t = hub_.now();
    if (gazeTurnCandidate_ && gazeTurnCandidate_->left == wantLeft) {
        if (t - gazeTurnCandidate_->since >= kGazeTurnHoldSeconds) {
            gazeTurnCandidate_.reset();
            hub_.setFacingLeft(wantLeft);
        }
        return;
    }
    gazeTurnCandidate_ = GazeTurnCandidate{wantLeft, t};
    // A pointer that stops on the new side sends no more moves: look again once the hold is over.
    gazeTurnTask_ = hub_.services().runLoop.schedule(kGazeTurnRecheckSeconds, [this, world = hub_.lifetime()] {
        // The world owns this family: while the world lives, so does the family.
        if (!world.lock()) return;
        if (!hub_.isCursorPlayAllowed()) return;
        updatePetGaze(hub_.wandInput().mouseScreenLocation);
    });
}

void Gaze::cancelGazeTurn() {
    gazeTurnTask_.cancel();
    gazeTurnCandidate_.reset();
}

void Gaze::wandDidActivate() {
    const Point p = hub_.wandInput().mouseScreenLocation;
    hub_.cursorPlayFamily().sampleMouseSpeed(p);
    const bool active = hub_.isWandActive();
    const bool was = hub_.wasWandActive();
    hub_.setWasWandActive(active);
    if (active != was) hub_.refreshExecutionPowerState();
    if (!active) {
        updatePetGaze(p);
        hub_.wandChaseFamily().syncWandChase();
        return;
    }
    if (hub_.activity().value().kind != K::wandChasing && hub_.petGaze().value() != PetCursorGaze{}) hub_.setPetGaze({});
    const Point q = wandWindowPoint(p);
    const Point old = hub_.wandWindowPoint().value();
    if (!was) {
        hub_.setWandWindowPoint(q);
        hub_.setWandSwayAngle(0);
    } else if (std::hypot(q.x - old.x, q.y - old.y) > kWandJitterPt) {
        hub_.setWandWindowPoint(q);
        hub_.setWandSwayAngle(std::clamp((q.x - old.x) * kWandSwayPerPt, -kMaxWandSwayDegrees, kMaxWandSwayDegrees));
    }
    hub_.wandChaseFamily().syncWandChase();
}

Point Gaze::wandWindowPoint(Point screen) const {
    const Point c = hub_.canvasPoint(screen);
    const Size canvas = hub_.canvasSize().value();
    const double maxX = std::max(canvas.width - kWandEdgeX, kWandEdgeX);
    const double maxY = std::max(canvas.height - kWandEdgeY, kWandEdgeY);
    return {std::clamp(c.x, kWandEdgeX, maxX), std::clamp(c.y, kWandEdgeY, maxY)};
}

bool Gaze::isGazeFreeActivity() const {
    return activityTraits(hub_.activity().value().kind).gazeFree;
}

bool Gaze::isProceduralPoseActivity() const {
    return activityTraits(hub_.activity().value().kind).proceduralPose;
}

double Gaze::gazeTiltDegrees() const {
    const double procedural = std::clamp(hub_.perchProceduralTilt().value(), -kMaxGazeTiltDegrees, kMaxGazeTiltDegrees);
    const PlaygroundLocomotionState& locomotion = hub_.locomotion();
    if (locomotion.leap) return procedural;
    if (locomotion.minimizePauseActive || isGazeFreeActivity()) return 0;
    if (isProceduralPoseActivity()) return procedural;
    double base = 0;
    if (hub_.isPerchedAtRest() && hub_.director().presence().value() != PelkoPresence::dozing && !hub_.isWandActive()) {
        base = std::clamp(hub_.directAudioSwayTiltDegrees().value(), -kMaxAudioSwayDegrees, kMaxAudioSwayDegrees);
    }
    const PetCursorGaze gaze = hub_.petGaze().value();
    if (gaze == PetCursorGaze{}) return base;
    // Seen from the pet: a left-facing pet is drawn mirrored.
    const double gx = hub_.facingLeft().value() ? -gaze.normalizedX : gaze.normalizedX;
    return std::clamp(base + 1.6 * gx + 3.8 * gaze.normalizedY, -kMaxGazeTiltDegrees, kMaxGazeTiltDegrees);
}

Size Gaze::gazeOffset() const {
    const PlaygroundLocomotionState& locomotion = hub_.locomotion();
    if (locomotion.leap || locomotion.minimizePauseActive || isGazeFreeActivity()) return {0, 0};
    if (isProceduralPoseActivity()) return hub_.perchProceduralOffset().value();
    const PetCursorGaze gaze = hub_.petGaze().value();
    if (gaze == PetCursorGaze{}) return {0, 0};
    const double gx = hub_.facingLeft().value() ? -gaze.normalizedX : gaze.normalizedX;
    const double ny = gaze.normalizedY;
    // Leaning up toward a pointer above goes further than down toward one below.
    return {5 * gx, ny < 0 ? 5.5 * ny : 2.5 * ny};
}

JellyFrame Gaze::cursorGazePose() const {
    const PetCursorGaze gaze = hub_.petGaze().value();
    return JellyFrame::cursorGaze(gaze.normalizedX, gaze.normalizedY);
}

Size Gaze::gazeBodyScale() const {
    const PetCursorGaze gaze = hub_.petGaze().value();
    if (gaze == PetCursorGaze{}) return {1, 1};
    const double ny = gaze.normalizedY;
    if (ny < 0) return {1 + 0.045 * ny, 1 - 0.065 * ny};
    return {1 + 0.04 * ny, 1 - 0.05 * ny};
}

}  // namespace nappaw
