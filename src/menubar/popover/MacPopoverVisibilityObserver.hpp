#pragma once
// Tells the tray popover when its window has been shown and when it has gone. The window
// reports its key (active) changes; a resign only counts as a hide when the window is no
// longer visible one run-loop turn later, so losing the keyboard focus while on screen is
// not a close.
#include <functional>
#include <memory>

#include "base/Published.hpp"

namespace nappaw {

class RunLoop;

// The window hosting the popover, as the observer sees it.
class PopoverWindow {
public:
    virtual ~PopoverWindow() = default;
    virtual bool isVisible() const = 0;
    // The popover draws in the light scheme whatever the desktop's.
    virtual void useLightAppearance() = 0;
    // Called with true when the window becomes key (activated or shown), false when it
    // resigns (deactivated or hidden). The subscription ends the reports.
    [[nodiscard]] virtual Subscription observeKey(std::function<void(bool becameKey)> fn) = 0;
};

class MacPopoverVisibilityObserver {
public:
    MacPopoverVisibilityObserver(RunLoop& loop, std::function<void()> onShow, std::function<void()> onHide);
    ~MacPopoverVisibilityObserver();
    MacPopoverVisibilityObserver(const MacPopoverVisibilityObserver&) = delete;
    MacPopoverVisibilityObserver& operator=(const MacPopoverVisibilityObserver&) = delete;

    // Replaces the actions; later reports run the new ones.
    void setActions(std::function<void()> onShow, std::function<void()> onHide);
    // Watches this window (none: nothing). The same window again changes nothing; another
    // replaces the observers of the previous one. Held weakly.
    void observe(const std::shared_ptr<PopoverWindow>& window);
    bool isObserving() const;

private:
    struct Coordinator;
    std::shared_ptr<Coordinator> coordinator_;
};

}  // namespace nappaw
