#pragma once
// Frame-step arithmetic of the motion loop and the live playhead. A step is never more
// than 0.05 s, so a stalled frame never makes the pet jump.
namespace nappaw::MotionDisplaySyncMath {

inline constexpr double kMaxStepSeconds = 0.05;

struct FrameDelta {
    double seconds = 0;  // 0 … kMaxStepSeconds
    // False when either time was not finite (seconds is then 0).
    bool fromFiniteTimes = false;
    friend bool operator==(const FrameDelta&, const FrameDelta&) = default;
};

// current − previous, kept within 0 … kMaxStepSeconds.
FrameDelta frameDelta(double previousSeconds, double currentSeconds);

// value + rate × min(dt, kMaxStepSeconds), never below 0; value unchanged when it is not
// finite, rate is 0, or dt is not a positive finite number.
double integrate(double value, float rate, double dtSeconds);

}  // namespace nappaw::MotionDisplaySyncMath
