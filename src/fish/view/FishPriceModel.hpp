#pragma once
// The fish price pill below its widget: the value a caller fills in (an amount of fish with
// its optional lock, prefix, suffix, badge and info mark), the measures of its three sizes,
// its spoken label, and the tip's open and close timing over the run loop. No Qt.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "paper/MacType.hpp"

namespace nappaw {

struct FishPrice {
    enum class Size : std::uint8_t { compact, regular, prominent };

    std::optional<std::int64_t> amount;
    std::optional<std::string> prefix;
    std::optional<std::string> suffix;
    // Shown in place of the number whenever present (even empty), and spoken as the label.
    std::optional<std::string> customText;
    Size size = Size::regular;
    bool showLock = false;
    bool showInfoDot = false;
    std::optional<std::string> trailingBadge;
    bool hoverTipEnabled = true;
    // A button whose tap toggles the tip; the hover tip opens sooner too.
    bool interactiveTip = false;
    double iconRotationDegrees = 0;
    double iconScale = 1;
    std::function<void()> onTap;

    // Pressable (squash, hover growth) only with a tap action or an interactive tip.
    bool isButton() const { return interactiveTip || static_cast<bool>(onTap); }
    // The number's place: the custom text when present, else the amount, else nothing.
    std::optional<std::string> numberText() const;
    // Prefix, number and suffix as one line (the texts beside the glyph).
    std::string text() const;
    // What a screen reader says; the prefix, badge, lock and info mark are never read.
    std::string accessibilityLabel() const;
    // Present and not empty.
    static bool shows(const std::optional<std::string>& text) { return text && !text->empty(); }
};

// The measures of one size, in points.
struct FishPriceMetrics {
    double glyphWidth = 14;
    double glyphHeight = 10;
    double spacing = 5;
    double horizontalPadding = 10;
    double verticalPadding = 5;
    PaperFontSpec textFont;  // bold
    PaperFontSpec lockFont;  // bold

    static FishPriceMetrics of(FishPrice::Size size);
};

// Hover growth of a pressable pill, and the press squash (across, down about the bottom).
inline constexpr double kFishPriceHoverScale = 1.03;
inline constexpr double kFishPricePressedScaleX = 1.06;
inline constexpr double kFishPricePressedScaleY = 0.9;

// When the how-to-earn tip opens and closes. The pointer may travel from the pill into the
// tip (0.22 s of grace) and back (0.18 s) without the tip closing.
class FishPriceTip {
public:
    static constexpr double kShowDelayInteractiveSeconds = 0.14;
    static constexpr double kShowDelaySeconds = 0.28;
    static constexpr double kHideAfterPillSeconds = 0.22;
    static constexpr double kHideAfterTipSeconds = 0.18;

    // Without a run loop the delays are skipped: the tip opens and closes at once.
    FishPriceTip(RunLoop* loop, bool hoverTipEnabled, bool interactiveTip);

    const Published<bool>& showTip() const { return showTip_; }
    bool isHoveringPill() const { return hoveringPill_; }
    bool isHoveringPopover() const { return hoveringPopover_; }
    bool hasPendingShow() const { return showTask_.active(); }
    bool hasPendingHide() const { return hideTask_.active(); }

    void setOptions(bool hoverTipEnabled, bool interactiveTip);
    // The pointer entered (true) or left (false) the pill.
    void pillHover(bool hovering);
    // The pointer entered or left the open tip.
    void tipHover(bool hovering);
    // A tap on an interactive pill.
    void toggle();
    // The window system closed the tip (Escape, a click elsewhere).
    void dismissed();
    // The pill went off screen: everything pending is dropped and the tip is shut.
    void disappeared();

private:
    void hideIfLeft();
    TimerHandle after(double seconds, std::function<void()> fn);

    RunLoop* loop_;
    bool hoverTipEnabled_;
    bool interactiveTip_;
    bool hoveringPill_ = false;
    bool hoveringPopover_ = false;
    Published<bool> showTip_{false};
    TimerHandle showTask_;
    TimerHandle hideTask_;
};

}  // namespace nappaw
