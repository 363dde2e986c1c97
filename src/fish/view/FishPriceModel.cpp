/*
 * Builds a price pill's shown and spoken texts, picks its measures by size, and times the opening
 * and closing of its tip. In the texts a custom text wins over amount, prefix and suffix. For the
 * tip, pointer events on the pill and on the tip each set a flag and start or cancel a delayed
 * step, and that step reads the flags again before it publishes through showTip_.
 */
#include "fish/view/FishPriceModel.hpp"

#include "base/Text.hpp"

namespace nappaw {

std::optional<std::string> FishPrice::numberText() const {
    if (customText) return *customText;
    if (amount) return fillFormat(localized("%lld", "小鱼干数量"), {std::to_string(*amount)});
    return std::nullopt;
}

std::string FishPrice::text() const {
    if (customText) return *customText;
    std::string out = shows(prefix) ? *prefix : std::string();
    if (auto number = numberText()) out += *number;
    if (shows(suffix)) out += *suffix;
    return out;
}

std::string FishPrice::accessibilityLabel() const {
    if (customText) return *customText;
    if (!amount) return localized("小鱼干", "小鱼干通用无障碍名");
    const std::string number = std::to_string(*amount);
    if (shows(suffix)) {
        return fillFormat(localized("%lld 颗小鱼干 %@", "小鱼干价签无障碍读屏带后缀"), {number, *suffix});
    }
    return fillFormat(localized("%lld 颗小鱼干", "小鱼干价签无障碍读屏"), {number});
}

FishPriceMetrics FishPriceMetrics::of(FishPrice::Size size) {
    const auto bold = [](PaperTextStyle style) { return paperFont(style, PaperFontWeight::bold); };
    switch (size) {
        case FishPrice::Size::compact:
            return {12, 8.5, 4, 7, 3.5, bold(PaperTextStyle::caption2), bold(PaperTextStyle::caption2)};
        case FishPrice::Size::regular:
            return {14, 10, 5, 10, 5, bold(PaperTextStyle::footnote), bold(PaperTextStyle::caption)};
        case FishPrice::Size::prominent:
            return {16, 11.5, 5, 12, 6, bold(PaperTextStyle::subheadline), bold(PaperTextStyle::caption)};
    }
    return {};
}

FishPriceTip::FishPriceTip(RunLoop* loop, bool hoverTipEnabled, bool interactiveTip)
    : loop_(loop), hoverTipEnabled_(hoverTipEnabled), interactiveTip_(interactiveTip) {}

void FishPriceTip::setOptions(bool hoverTipEnabled, bool interactiveTip) {
    hoverTipEnabled_ = hoverTipEnabled;
    interactiveTip_ = interactiveTip;
}

void FishPriceTip::pillHover(bool hovering) {
    if (!hoverTipEnabled_) return;
    hoveringPill_ = hovering;
    showTask_.cancel();
    // Both timers are dropped on entering and on leaving, so a quick pass cannot open the tip
    // later and a return within 0.22 s keeps it open.
    hideTask_.cancel();
    if (hovering) {
        const double delay = interactiveTip_ ? kShowDelayInteractiveSeconds : kShowDelaySeconds;
        showTask_ = after(delay, [this] {
            if (hoveringPill_) showTip_.set(true);
        });
    } else {
        hideTask_ = after(kHideAfterPillSeconds, [this] { hideIfLeft(); });
    }
}

void FishPriceTip::tipHover(bool hovering) {
    hoveringPopover_ = hovering;
    if (hovering) {
        hideTask_.cancel();
        return;
    }
    // The pointer already counts as on the pill here, so no hide is due; pillHover(false) will
    // start one.
    if (hoveringPill_) return;
    hideTask_ = after(kHideAfterTipSeconds, [this] { hideIfLeft(); });
}

void FishPriceTip::toggle() { showTip_.set(!showTip_.value()); }

void FishPriceTip::dismissed() { showTip_.set(false); }

void FishPriceTip::disappeared() {
    showTask_.cancel();
    hideTask_.cancel();
    hoveringPill_ = false;
    hoveringPopover_ = false;
    showTip_.set(false);
}

// With no loop fn runs before this returns, and the default handle leaves nothing to cancel.
TimerHandle FishPriceTip::after(double seconds, std::function<void()> fn) {
    if (loop_ != nullptr) return loop_->schedule(seconds, std::move(fn));
    fn();
    return {};
}

// Closes only when both flags are down, since the pointer may have reached the other surface
// during the delay.
void FishPriceTip::hideIfLeft() {
    if (!hoveringPill_ && !hoveringPopover_) showTip_.set(false);
}

}  // namespace nappaw
