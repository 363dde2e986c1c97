// Inline steps of the per-frame step for activities without a session of their own: the
// paw-land countdown of an arrival, the hop and run of a walk-out and the carried pet
// swinging under the pointer.
#include <algorithm>
#include <cmath>

#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The carried pet's swing: degrees of tilt per point per second of fling, at most this far,
// a spring of this stiffness and damping; the fling fades to this share per second.
constexpr double kTiltPerSpeed = 0.022;
constexpr double kMaxTiltDegrees = 34;
constexpr double kSwingStiffness = 90;
constexpr double kSwingDamping = 6.5;
constexpr double kFlingFadePerSecond = 0.05;
// Window tops are offered to a carried pet moving slower than this (points per second).
constexpr double kWindowHoverMaxSpeed = 600;
// The carried pet hangs at least this far below the canvas top (bodies).
constexpr double kHeldTopBodies = 0.55;

}  // namespace

void PlaygroundWorld::stepPawLandCountdown(double dt) {
    touch_.phaseRemaining -= dt;
    if (touch_.phaseRemaining > 0) return;
    const Activity a = activity_.value();
    if (a.device == PetDeviceKind::mac && presence_->localView().is<LocalPetView::Incoming>()) {
        presence_->confirmArrivalHere();
    }
    setActivity(Activity::arrivingClimb(a.device, a.reason));
}

void PlaygroundWorld::stepHeldSwing(double dt, double now) {
    const Point grip = scruffGripPoint(touch_.heldTarget);
    if (!(grip == petPos_.value())) setPetPos(grip);
    const Point v = touch_.heldVelocity;
    const double speed = std::hypot(v.x, v.y);
    const double targetTilt = std::clamp(kTiltPerSpeed * v.x, -kMaxTiltDegrees, kMaxTiltDegrees);
    touch_.swingVelocity +=
        ((targetTilt - swingTilt_.value()) * kSwingStiffness - kSwingDamping * touch_.swingVelocity) * dt;
    setSwingTilt(swingTilt_.value() + touch_.swingVelocity * dt);
    const double fade = std::pow(kFlingFadePerSecond, dt);
    touch_.heldVelocity = {v.x * fade, v.y * fade};
    // The grip already keeps the carried pet off the canvas sides; only the top is kept here
    // (the wider margin of a standing pet would pull it back from the grip every frame).
    if (petPos_.value().y < kHeldTopBodies * petSize()) setPetPos({petPos_.value().x, kHeldTopBodies * petSize()});
    if (petPos_.value().y > floorY()) setPetPos({petPos_.value().x, floorY()});

    if (isPlaygroundHidden() || !isScreenAvailable() || !isPetPointerDown_ ||
        touch_.hasFiredImmediateReleaseForCurrentHold) {
        return;
    }
    std::optional<std::uint32_t> hovered;
    if (!touch_.pendingDepartureResume && speed < kWindowHoverMaxSpeed) {
        if (const auto window = catchingWindow(petPos_.value().x, petPos_.value().y)) hovered = window->windowID;
    }
    // The tracker tells a drag reversal by the sign of the horizontal fling.
    const auto cue = touch_.scruffDragHapticTracker.update(hovered, swingTilt_.value(), v.x, now);
    if (cue == MacHapticCue::perchHover) {
        playHaptic(MacHapticCue::perchHover, true);
    } else if (cue == MacHapticCue::scruffSway && !isReduceMotion()) {
        playHaptic(MacHapticCue::scruffSway, false);
    }
}

}  // namespace nappaw
