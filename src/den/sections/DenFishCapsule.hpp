#pragma once
// The fish balance capsule at the end of the panorama strip, below its widget: its text,
// the wiggle of its fish icon, its hover growth and when the how-to-earn card under it
// opens and closes. Timings run on the run loop, so tests step them in virtual time; the
// springs are read at an uptime, and `frame` moves while one of them moves.
// Main actor only. One per den window; `disappear` when the den goes away.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "paper/PaperSpring.hpp"

namespace nappaw {

class ReduceMotionSetting;

// What the capsule shows of the fish store.
struct DenFishWallet {
    std::int64_t displayBalance = 0;
    std::int64_t todayAwarded = 0;
    std::int64_t todayCap = 0;
    bool isPaused = false;
    friend bool operator==(const DenFishWallet&, const DenFishWallet&) = default;
};

class DenFishCapsule {
public:
    struct Keyframe {
        double degrees = 0;
        double scale = 1;
        double waitSeconds = 0;  // after the change
    };
    static constexpr std::array<Keyframe, 5> kWiggle{{
        {-16, 1.18, 0.070},
        {16, 1.16, 0.080},
        {-10, 1.10, 0.080},
        {6, 1.04, 0.075},
        {0, 1.0, 0},
    }};
    // Leaving the capsule closes the card after this, leaving the card after the second,
    // unless the pointer comes back first.
    static constexpr double kCapsuleLeaveCloseSeconds = 0.22;
    static constexpr double kCardLeaveCloseSeconds = 0.18;
    static constexpr double kHoverScale = 1.03;
    static constexpr PaperSpringParameters kHoverSpring{0.32, 0.55, 0};
    static constexpr PaperSpringParameters kWiggleSpring{0.16, 0.45, 0};
    static constexpr double kFrameSeconds = 1.0 / 60;

    struct Services {
        RunLoop& loop;
        const ReduceMotionSetting* reduceMotion = nullptr;  // none: motion allowed
        // The forced "ball flick" cue (none: nothing is felt).
        std::function<void()> playBallFlick;
    };

    explicit DenFishCapsule(Services services);
    ~DenFishCapsule();
    DenFishCapsule(const DenFishCapsule&) = delete;
    DenFishCapsule& operator=(const DenFishCapsule&) = delete;

    // The balance and today's fish against the cap; while paused, no balance.
    static std::string balanceText(const DenFishWallet& wallet);

    bool isHovering() const { return isHovering_; }
    bool showsCard() const { return showsCard_; }
    // The wiggle's current keyframe values (what the springs head for).
    double wiggleDegrees() const { return wiggleDegrees_; }
    double wiggleScale() const { return wiggleScale_; }
    bool isWiggling() const { return wiggleTask_.active(); }
    bool hasPendingClose() const { return hideTask_.active(); }
    bool reducesMotion() const;

    // Drawn values at an uptime.
    double iconDegreesAt(double uptime) const { return degrees_.value(uptime); }
    double iconScaleAt(double uptime) const { return scale_.value(uptime); }
    double capsuleScaleAt(double uptime) const { return capsuleScale_.value(uptime); }
    bool isAnimating(double uptime) const;

    // Moves whenever what is shown changes (hover, card, keyframe).
    const Published<std::uint64_t>& revision() const { return revision_; }
    // Moves every frame while a spring moves.
    const Published<std::uint64_t>& frame() const { return frame_; }

    // The haptic cue, then (unless motion is reduced) the wiggle from its first keyframe.
    void nudge();
    // A press: nudge, then the card opens or closes.
    void press();
    void capsuleHover(bool inside);
    void cardHover(bool inside);
    // A click outside the capsule and the card closes the card at once.
    void dismissCard();
    // The den went away: the wiggle and a pending close are cancelled and the capsule
    // stands at rest with the card closed.
    void disappear();

private:
    void wiggleStep(std::size_t index);
    void setShowsCard(bool shows);
    void scheduleClose(double delaySeconds);
    void changed();
    void ensureTicker();

    Services services_;
    bool isHovering_ = false;
    bool showsCard_ = false;
    double wiggleDegrees_ = 0;
    double wiggleScale_ = 1;
    PaperSpringValue degrees_{kWiggleSpring, 0};
    PaperSpringValue scale_{kWiggleSpring, 1};
    PaperSpringValue capsuleScale_{kHoverSpring, 1};
    TimerHandle wiggleTask_;
    TimerHandle hideTask_;
    TimerHandle ticker_;
    Published<std::uint64_t> revision_{0};
    Published<std::uint64_t> frame_{0};
};

}  // namespace nappaw
