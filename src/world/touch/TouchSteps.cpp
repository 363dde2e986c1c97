// The inline steps of the per-frame step that are touch's: an arrival's paw-land countdown
// and the carried pet swinging under the pointer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundTouchState.hpp"
#include "world/WorldHub.hpp"
#include "world/falls/Falls.hpp"
#include "world/touch/Touch.hpp"

namespace nappaw {

namespace {

using Activity = PlaygroundActivity;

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

void Touch::stepPawLandCountdown(double dt) {
    hub_.touch().phaseRemaining -= dt;
    if (hub_.touch().phaseRemaining > 0) return;
    const Activity a = hub_.activity().value();
    if (a.device == PetDeviceKind::mac && hub_.presence().localView().is<LocalPetView::Incoming>()) {
        hub_.presence().confirmArrivalHere();
    }
    hub_.setActivity(Activity::arrivingClimb(a.device, a.reason));
}

void Touch::stepHeldSwing(double dt, double now) {
    const Point grip = scruffGripPoint(hub_.touch().heldTarget);
    if (!(grip == hub_.petPos().value())) hub_.setPetPos(grip);
    const Point v = hub_.touch().heldVelocity;
    const double speed = std::hypot(v.x, v.y);
    const double targetTilt = std::clamp(kTiltPerSpeed * v.x, -kMaxTiltDegrees, kMaxTiltDegrees);
    hub_.touch().swingVelocity +=
        ((targetTilt - hub_.swingTilt().value()) * kSwingStiffness - kSwingDamping * hub_.touch().swingVelocity) * dt;
    hub_.setSwingTilt(hub_.swingTilt().value() + hub_.touch().swingVelocity * dt);
    const double fade = std::pow(kFlingFadePerSecond, dt);
    hub_.touch().heldVelocity = {v.x * fade, v.y * fade};
    // The grip already keeps the carried pet off the canvas sides; only the top is kept here
    // (the wider margin of a standing pet would pull it back from the grip every frame).
    if (hub_.petPos().value().y < kHeldTopBodies * hub_.petSize()) {
        hub_.setPetPos({hub_.petPos().value().x, kHeldTopBodies * hub_.petSize()});
    }
    if (hub_.petPos().value().y > hub_.floorY()) hub_.setPetPos({hub_.petPos().value().x, hub_.floorY()});

    if (hub_.isPlaygroundHidden() || !hub_.idleMonitor().isScreenAvailable() || !hub_.isPetPointerDown() ||
        hub_.touch().hasFiredImmediateReleaseForCurrentHold) {
        return;
    }
    std::optional<std::uint32_t> hovered;
    if (!hub_.touch().pendingDepartureResume && speed < kWindowHoverMaxSpeed) {
        if (const auto window = hub_.fallsFamily().catchingWindow(hub_.petPos().value().x, hub_.petPos().value().y)) {
            hovered = window->windowID;
        }
    }
    // The tracker tells a drag reversal by the sign of the horizontal fling.
    const auto cue = hub_.touch().scruffDragHapticTracker.update(hovered, hub_.swingTilt().value(), v.x, now);
    if (cue == MacHapticCue::perchHover) {
        hub_.playHaptic(MacHapticCue::perchHover, true);
    } else if (cue == MacHapticCue::scruffSway && !hub_.isReduceMotion()) {
        hub_.playHaptic(MacHapticCue::scruffSway, false);
    }
}

}  // namespace nappaw
