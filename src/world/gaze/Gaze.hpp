#pragma once
// The gaze: the pet's eyes and the pointer. The gaze toward a pointer at a desktop point, the
// turn toward a pointer that stays clearly on the side the pet does not face, the wand input's
// change hook (the wand's activity, the eyes while it is off and the drawn wand while it is on)
// and how the gaze is drawn (head tilt, body offset, the jelly frame's face lag and the body's
// stretch toward the pointer). The family owns the turn's candidate side and its re-check; the
// published gaze, the drawn wand's point and sway and the wand's last activity stay the
// world's, set through WorldHub. Positions are points, times uptime seconds.
//
// Who calls it: the motion loop's settle, the idle shift, the window perch, the start, the
// perch hops and cursor play (updatePetGaze after a move), the wand input's change hook and
// the commands' manual wand (wandDidActivate), the tree ball (cancelGazeTurn) and the pet's
// pose as the views read it (the drawn gaze). Main actor only.
#include <optional>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "characters/JellyFrame.hpp"
#include "world/PlaygroundGaze.hpp"

namespace nappaw {

class WorldHub;

class Gaze {
public:
    explicit Gaze(WorldHub& hub);
    Gaze(const Gaze&) = delete;
    Gaze& operator=(const Gaze&) = delete;

    // The eyes follow a pointer at a desktop point; a pointer that stays clearly on the side
    // the pet does not face turns it (considerGazeTurn, dx in points, negative: left).
    void updatePetGaze(Point screen);
    void considerGazeTurn(double dx);
    const std::optional<GazeTurnCandidate>& gazeTurnCandidate() const { return gazeTurnCandidate_; }
    // A turn toward the pointer that waits for its hold stops.
    void cancelGazeTurn();
    // The wand input monitor's change hook (and the manual wand's start): follows the wand's
    // activity, the eyes while it is off and the drawn wand while it is on.
    void wandDidActivate();

    // How the gaze is drawn: head tilt (degrees), body offset (points), the jelly frame's
    // face lag and the body's stretch toward the pointer. Read on every redraw.
    double gazeTiltDegrees() const;
    Size gazeOffset() const;
    JellyFrame cursorGazePose() const;
    Size gazeBodyScale() const;

private:
    bool isGazeFreeActivity() const;
    bool isProceduralPoseActivity() const;
    // Where the wand is drawn for a pointer at a desktop point (kept off the canvas edges).
    Point wandWindowPoint(Point screen) const;

    WorldHub& hub_;
    std::optional<GazeTurnCandidate> gazeTurnCandidate_;
    TimerHandle gazeTurnTask_;
};

}  // namespace nappaw
