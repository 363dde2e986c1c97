#pragma once
// The festival overlay's clock: up to 30 frames a second while the playground shows
// festival decor and Reduce Motion is off. Each frame ticks the overlay state with the
// canvas size and then tells the layers to draw. A frame may wait up to a screen frame for
// another of the run loop's timers (the pet's frame tick or motion clock), so the snow and
// the pet are stepped in one wake-up and drawn in one paint. The frames are due on the
// thirtieths of a second of uptime: every third one falls on a tick of the pet's resting
// clock, which keeps to the tenths.
#include <cstdint>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"

namespace nappaw {

class MacFestivalOverlayState;
class ReduceMotionSetting;

class FestivalClock {
public:
    static constexpr double kFrameSeconds = 1.0 / 30;
    static constexpr double kFrameShareSeconds = 1.0 / 60;

    FestivalClock(RunLoop& loop, MacFestivalOverlayState& overlay);
    // Follows the desktop's setting in place of setReduceMotion.
    FestivalClock(RunLoop& loop, MacFestivalOverlayState& overlay, const ReduceMotionSetting& reduceMotion);
    FestivalClock(const FestivalClock&) = delete;
    FestivalClock& operator=(const FestivalClock&) = delete;

    // The playground canvas and whether the playground is shown at all.
    void setCanvas(Size canvasPt);
    void setPlaygroundShown(bool shown);
    void setReduceMotion(bool reduceMotion);

    bool running() const { return timer_.active(); }
    // Counts frames; the layers redraw on it.
    const Published<std::uint64_t>& frames() const { return frames_; }

    // One frame now, for a layer drawn again while the clock is paused (Reduce Motion).
    void tickOnce();

private:
    void update();

    RunLoop& loop_;
    MacFestivalOverlayState& overlay_;
    Size canvas_;
    bool shown_ = false;
    bool reduceMotion_ = false;
    Published<std::uint64_t> frames_{0};
    Subscription overlayChanges_;
    Subscription reduceMotionChanges_;
    TimerHandle timer_;
};

}  // namespace nappaw
