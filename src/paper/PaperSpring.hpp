#pragma once
// A value pulled toward its target by a damped spring, worked out in closed form from the
// moment it was last aimed: a reading depends only on the time asked about (virtual time in
// tests, any frame rate on screen), keeps its velocity when retargeted mid-swing, and says
// when it has come to rest so nothing needs to tick after that.
#include "paper/PaperInk.hpp"

namespace nappaw {

class PaperSpringValue {
public:
    // Closer than this to the target, and staying so, counts as rest: values are shares of a
    // whole movement (a scale step, a knob's travel), a thousandth of which is below a pixel.
    static constexpr double kRestDistance = 0.001;

    explicit PaperSpringValue(PaperSpringParameters parameters = PaperInk::squishSpring, double value = 0);

    // Heads for `target` from where it is at `now` (uptime seconds), with its velocity then.
    void setTarget(double target, double now);
    // Stands at `value` at once, at rest (reduce motion, first layout).
    void snap(double value);

    double target() const { return target_; }
    double value(double now) const;
    bool isMoving(double now) const { return now < restAt_; }
    // When the spring comes to rest (uptime seconds); at or before the last aim when still.
    double restAt() const { return restAt_; }

private:
    double offsetAt(double elapsed) const;
    double velocityAt(double elapsed) const;

    PaperSpringParameters parameters_;
    double target_;
    double aimedAt_ = 0;
    double offset0_ = 0;    // value minus target when last aimed
    double velocity0_ = 0;  // per second, when last aimed
    double restAt_ = 0;
};

}  // namespace nappaw
