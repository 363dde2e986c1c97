#pragma once
// Springs evaluated in closed form: where a value released towards its target stands after
// t seconds, so animations are a function of the run loop's uptime and step in virtual time.
#include "base/Geometry.hpp"

namespace nappaw {

struct TraySpring {
    double responseSeconds = 0.5;  // period of the undamped oscillation
    double dampingFraction = 1.0;  // 1: critically damped; below: overshoots

    // Progress from 0 (start) towards 1 (target) after t seconds, starting at rest; may
    // overshoot 1 for an underdamped spring. 0 for t <= 0.
    double progress(double tSeconds) const;
    // True once the motion stays within a hundredth of a point per point of travel.
    bool settled(double tSeconds) const;
};

// The popover's two springs.
inline constexpr TraySpring kTrayPopSpring{0.32, 0.55};
inline constexpr TraySpring kTrayTileSpring{0.34, 0.78};

// One animated number: from a start value towards a target along a spring, timed by uptime.
// Not animated: it stands at its target at once.
class TrayAnimatedValue {
public:
    TrayAnimatedValue() = default;
    explicit TrayAnimatedValue(double value) : from_(value), to_(value) {}

    double target() const { return to_; }
    double valueAt(double uptime) const;
    bool isMoving(double uptime) const;
    // Moves towards target from where it stands now; with no spring it jumps there.
    void setTarget(double target, double uptime, const TraySpring* spring);

private:
    double from_ = 0;
    double to_ = 0;
    double startUptime_ = 0;
    TraySpring spring_{};
    bool animated_ = false;
};

// A frame part-way between two frames (progress 0: from, 1: to; beyond 1 overshoots).
Rect trayInterpolatedFrame(const Rect& from, const Rect& to, double progress);

}  // namespace nappaw
