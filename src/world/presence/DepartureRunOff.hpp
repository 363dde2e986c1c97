#pragma once
// The run-off of a departure: the last stretch of the walk-out, from the floor through the
// screen edge the pet leaves by. With the skin's walk-out clip the pet first steps to the
// clip's stop x (through a posture transition when it stands too far off) and the clip
// carries it out; without one it walks out with its gait, or glides. The run-off ends past
// the edge, when the clip ends, or after its deadline, and the desk is then cleared.
//
// Who calls it: the motion loop steps it while the activity is departingRunOff
// (stepDepartureRunOff), the locomotion abort forgets a walk-out clip it started
// (dropWalkOutClip). It reaches the world only through WorldHub: the presence family's edge,
// the walks and posture transitions, the clip requests, the reactions' reminder commit and
// the desk clearing. Main thread only; it schedules nothing, so it holds no lifetime.
#include <optional>

namespace nappaw {

class WorldHub;

class DepartureRunOff {
public:
    explicit DepartureRunOff(WorldHub& hub) : hub_(hub) {}
    DepartureRunOff(const DepartureRunOff&) = delete;
    DepartureRunOff& operator=(const DepartureRunOff&) = delete;

    // One frame of the run-off (uptime seconds, the frame's step in seconds); the motion step
    // calls it while the activity is departingRunOff.
    void stepDepartureRunOff(double now, double dt);
    // Starts the walk-out clip; true when the clip request was accepted.
    bool startWalkOutClip(bool facingLeft, bool afterRest);
    // The locomotion abort: no walk-out clip plays any more.
    void dropWalkOutClip() { x2WalkOutClipStarted_ = false; }

    // The run-off's bookkeeping (uptime seconds; the stop x of the walk-out clip, canvas x).
    double x2WalkStartedAt() const { return x2WalkStartedAt_; }
    double x2WalkDeadline() const { return x2WalkDeadline_; }
    std::optional<double> x2WalkOutStopX() const { return x2WalkOutStopX_; }
    bool x2WalkOutClipStarted() const { return x2WalkOutClipStarted_; }

private:
    // Stops the run-off and clears the desk.
    void finishRunOff();

    WorldHub& hub_;
    double x2WalkStartedAt_ = 0;
    double x2WalkDeadline_ = 25;
    std::optional<double> x2WalkOutStopX_;
    bool x2WalkOutClipStarted_ = false;
    // The walk-out clip waits for the posture transition played before it.
    bool x2WalkOutClipWaitsForRest_ = false;
    // The run-off without a clip walks with the skin's gait (else straight to the exit).
    bool x2RunOffWalks_ = false;
};

}  // namespace nappaw
