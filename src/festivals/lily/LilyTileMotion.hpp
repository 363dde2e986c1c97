#pragma once
// The sway of the vase on the lily's shelf tile: a nudge when the pointer enters, an idle
// nudge every 8 s while the pointer is away, each springing back to upright 0.24 s later.
// Neither happens once the cat grass is claimed or under reduce motion; the tilt is then 0.
#include <vector>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "den/shelves/LilyEasterEggStage.hpp"
#include "festivals/lily/LilyAnimation.hpp"

namespace nappaw {

class LilyTileMotion {
public:
    LilyTileMotion(RunLoop& runLoop, LilyEasterEggStage stage, bool reduceMotion);
    LilyTileMotion(const LilyTileMotion&) = delete;
    LilyTileMotion& operator=(const LilyTileMotion&) = delete;

    // Degrees, positive clockwise, about the vase's bottom centre.
    const Published<double>& tiltDegrees() const { return tilt_; }
    const LilyAnimation& lastAnimation() const { return lastAnimation_; }

    void setStage(LilyEasterEggStage stage);
    void setReduceMotion(bool reduceMotion);
    void hoverChanged(bool hovered);
    bool isHovered() const { return hovered_; }

    void nudge(double degrees);

    static constexpr double kIdleIntervalSeconds = 8;
    static constexpr double kSpringBackDelaySeconds = 0.24;

private:
    bool sways() const { return stage_ != LilyEasterEggStage::claimed && !reduceMotion_; }
    void restartIdleLoop();
    void setTilt(double degrees, const LilyAnimation& animation);

    RunLoop& runLoop_;
    LilyEasterEggStage stage_;
    bool reduceMotion_;
    bool hovered_ = false;
    bool idleIdentity_ = false;
    Published<double> tilt_;
    LilyAnimation lastAnimation_;
    TimerHandle idleTimer_;
    struct SpringBack {
        double deadline;
        TimerHandle timer;
    };
    std::vector<SpringBack> springBacks_;
};

}  // namespace nappaw
