#pragma once
// The fish pill's tip in the tray's status line: resting the pointer on the pill opens the card
// that tells how fish are earned, a click on the pill opens or closes it, and the pointer may
// travel from the pill into the card and back without it closing. While hovered the pill grows
// a little on a spring (not with reduce motion). Timed by the run loop, so tests step it.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "paper/PaperSpring.hpp"

namespace nappaw {

class ReduceMotionSetting;

// The card the tip shows: how fish are earned at the computer.
struct TrayFishTipRow {
    std::string symbol;  // symbol name of the paper kit's table
    std::string title;
    std::string value;
    friend bool operator==(const TrayFishTipRow&, const TrayFishTipRow&) = default;
};

struct TrayFishTipCard {
    std::string title;
    std::vector<TrayFishTipRow> rows;
    std::string footer;
};

TrayFishTipCard trayFishTipCard();

class TrayFishTip {
public:
    // The pill can be clicked, so its tip opens sooner than a plain pill's would.
    static constexpr double kShowDelaySeconds = 0.14;
    // Grace for the pointer to reach the card after leaving the pill, and back.
    static constexpr double kPillLeftSeconds = 0.22;
    static constexpr double kCardLeftSeconds = 0.18;
    static constexpr double kHoverScale = 1.03;
    static constexpr PaperSpringParameters kSpring{0.32, 0.55};
    static constexpr double kFrameSeconds = 1.0 / 60;

    TrayFishTip(RunLoop& loop, const ReduceMotionSetting& reduceMotion);

    const Published<bool>& shown() const { return shown_; }
    bool isHoveringPill() const { return hoveringPill_; }
    bool isHoveringCard() const { return hoveringCard_; }
    // Raised on every change the view draws (the tip, each frame of the growth).
    const Published<std::uint64_t>& revision() const { return revision_; }

    void pillHoverChanged(bool hovering);
    void cardHoverChanged(bool hovering);
    void pillClicked();
    // The pill left the screen: no pending task, nothing hovered, the tip closed.
    void reset();

    // The pill's scale about its centre at this uptime.
    double pillScaleAt(double uptime) const { return scale_.value(uptime); }

private:
    void setShown(bool shown);
    void closeUnlessHovered();
    void changed();

    RunLoop& loop_;
    const ReduceMotionSetting& reduceMotion_;
    Published<bool> shown_{false};
    Published<std::uint64_t> revision_{0};
    bool hoveringPill_ = false;
    bool hoveringCard_ = false;
    TimerHandle showTask_;
    TimerHandle hideTask_;
    PaperSpringValue scale_{kSpring, 1};
    TimerHandle frameTicker_;
};

}  // namespace nappaw
