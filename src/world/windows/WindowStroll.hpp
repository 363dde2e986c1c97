#pragma once
// Window strolls (activity windowStrolling): a few walking legs back and forth along the free
// part of the perched window's top, then a sit. The family owns the legs left, the span the
// perch tracker left free and the last leg's direction; it reaches the world only through
// WorldHub.
//
// Who calls it: the idle shift and a settled window leap its start (startWindowStroll), the
// motion loop the step of the windowStrolling activity (stepWindowStroll), and the fall's
// pause on a minimised window drops the legs left (dropRemainingLegs). The stroll commits
// the perch where it ends, hangs when the window moves (through the window plays' hang) and
// falls when it goes, through the window perch, window plays and fall members WorldHub
// forwards to. Main actor only.
#include <optional>
#include <utility>

#include "base/Geometry.hpp"

namespace nappaw {

class WorldHub;
struct WindowPerchAnchor;

class WindowStroll {
public:
    explicit WindowStroll(WorldHub& hub);
    WindowStroll(const WindowStroll&) = delete;
    WindowStroll& operator=(const WindowStroll&) = delete;

    // A few walking legs along the perched window's free top, then a sit. True when a first
    // leg walks.
    bool startWindowStroll(int legs);
    // Where the pet may walk on the perched window (lower, upper x); none: no room for a stroll.
    std::optional<std::pair<double, double>> windowStrollBounds() const;
    bool startNextWindowStrollLeg();
    // The motion loop's frame while the activity is windowStrolling.
    void stepWindowStroll(double dt);
    // Ends the stroll and sits the pet where it stands.
    void finishWindowStroll();
    // No further leg walks (the fall's pause on a minimised window).
    void dropRemainingLegs() { windowStrollLegsLeft_ = 0; }

    int windowStrollLegsLeft() const { return windowStrollLegsLeft_; }
    std::optional<std::pair<double, double>> windowStrollSpan() const { return windowStrollSpan_; }
    std::optional<bool> windowStrollLastLeftward() const { return windowStrollLastLeftward_; }

private:
    void fallOff();
    void stopStroll();
    bool anyMouseButtonDown() const;
    // The perch moved to a new rectangle with the pet's x kept, sitting, offset clamped.
    WindowPerchAnchor reanchoredAtPet(const WindowPerchAnchor& old, const Rect& rect) const;

    WorldHub& hub_;
    int windowStrollLegsLeft_ = 0;
    std::optional<std::pair<double, double>> windowStrollSpan_;
    std::optional<bool> windowStrollLastLeftward_;
};

}  // namespace nappaw
