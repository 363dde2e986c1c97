/*
 * Keeps the tray icon and tool tip in step with the latest label and toggles the popover on
 * activation. Label and scheme changes both end in applyIcon, which picks a variant and has it
 * rendered. popoverDidClose leaves a timestamp that the next activation may consume.
 */
#include "menubar/icon/MacMenuBarExtra.hpp"

#include "base/RunLoop.hpp"
#include "platform/ColorScheme.hpp"

namespace nappaw {

MacMenuBarExtra::MacMenuBarExtra(StatusItem& item, MenuBarIconRenderer& renderer, const ColorScheme& scheme,
                                 MenuBarPopover& popover, const RunLoop& clock)
    : item_(item), renderer_(renderer), scheme_(scheme), popover_(popover), clock_(clock) {
    schemeSubscription_ = scheme_.preference().subscribe([this](const ColorSchemePreference&) { applyIcon(); });
    activationSubscription_ = item_.onActivated([this](const StatusItemActivation& a) { activated(a); });
}

void MacMenuBarExtra::show(const MenuBarLabel& label) {
    const bool first = !label_.has_value();
    if (!first && *label_ == label) return;
    if (first || label_->title != label.title) item_.setToolTip(label.title);
    label_ = label;
    applyIcon();
    // Shown last, once tool tip and icon are set.
    if (first) item_.setVisible(true);
}

void MacMenuBarExtra::applyIcon() {
    // A scheme change can arrive before the first label, when there is no state to draw.
    if (!label_) return;
    // The panel's own colour where the tray tells it: a dark panel in a light theme is common.
    const bool darkPanel = item_.panelIsDark().value_or(scheme_.prefersDark());
    const auto variant = MacMenuBarIcon::variant(label_->isOnMac, label_->hasUpdateBadge, darkPanel);
    // The dotted head is drawn afresh each time; the plain heads only when they change.
    if (shownVariant_ == variant && !variant.badged) return;
    shownVariant_ = variant;
    item_.setIcon(renderer_.render(variant));
}

void MacMenuBarExtra::popoverDidClose(PopoverCloseCause cause) {
    switch (cause) {
        case PopoverCloseCause::outsidePress:
            outsideCloseUptime_ = clock_.uptimeSeconds();
            return;
        case PopoverCloseCause::other:
            outsideCloseUptime_.reset();
            return;
    }
}

void MacMenuBarExtra::activated(const StatusItemActivation& activation) {
    if (popover_.isShown()) {
        popover_.close();
        return;
    }
    if (outsideCloseUptime_) {
        const double since = clock_.uptimeSeconds() - *outsideCloseUptime_;
        // Cleared before the test, so one outside press swallows at most one activation. Closed at
        // 10.0 s, an activation at 10.2 is ignored and one at 10.5 opens the popover.
        outsideCloseUptime_.reset();
        if (since >= 0 && since < kReopenGuardSeconds) return;
    }
    popover_.show(activation);
}

}  // namespace nappaw
