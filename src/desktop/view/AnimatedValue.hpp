#pragma once
// Values that move toward a target over time, read at any instant (uptime seconds): a
// spring that keeps its velocity when retargeted, and a timed ease. Both are worked out in
// closed form from the moment they were last aimed, so a reading depends only on the time
// asked about (virtual time in tests, any tick rate on screen), and each says when it has
// come to rest, so nothing needs to tick after that.
#include "paper/PaperSpring.hpp"

namespace nappaw {

// The playground's shared spring (the paper note's lift and a pressed control's squish) is the
// paper kit's.
using SpringParameters = PaperSpringParameters;
inline constexpr SpringParameters kSquishSpring = PaperInk::squishSpring;
using SpringValue = PaperSpringValue;

// Ease in and out (the standard curve through (0.42, 0) and (0.58, 1)) over a fixed time.
class EasedValue {
public:
    explicit EasedValue(double durationSeconds, double value = 0);

    // From where it is at `now` to `target` over the duration.
    void setTarget(double target, double now);
    void snap(double value);
    double target() const { return to_; }
    double value(double now) const;
    bool isMoving(double now) const { return from_ != to_ && now < start_ + duration_; }

    // The curve's progress at a share of the time, both 0 to 1.
    static double easeInOut(double share);

private:
    double duration_;
    double from_ = 0;
    double to_ = 0;
    double start_ = 0;
};

}  // namespace nappaw
