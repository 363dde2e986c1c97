/*
 * Turns a window's key reports into show and hide calls through a shared coordinator. Becoming key
 * runs the show action at once, while resigning posts a check to the run loop, which runs the hide
 * action only if the window is then destroyed or not visible. The callbacks hold the coordinator
 * and the window weakly, so a check still queued when the observer is destroyed does nothing.
 */
#include "menubar/popover/MacPopoverVisibilityObserver.hpp"

#include <vector>

#include "base/RunLoop.hpp"

namespace nappaw {

struct MacPopoverVisibilityObserver::Coordinator {
    RunLoop& loop;
    std::function<void()> onShow;
    std::function<void()> onHide;
    std::weak_ptr<PopoverWindow> observedWindow;
    // Tells an expired window from none: both lock to null, but after a watched window has died,
    // observe(nullptr) must still drop its subscription.
    bool observingAny = false;
    std::vector<Subscription> tokens;

    Coordinator(RunLoop& l, std::function<void()> show, std::function<void()> hide)
        : loop(l), onShow(std::move(show)), onHide(std::move(hide)) {}
};

MacPopoverVisibilityObserver::MacPopoverVisibilityObserver(RunLoop& loop, std::function<void()> onShow,
                                                           std::function<void()> onHide)
    : coordinator_(std::make_shared<Coordinator>(loop, std::move(onShow), std::move(onHide))) {}

MacPopoverVisibilityObserver::~MacPopoverVisibilityObserver() { coordinator_->tokens.clear(); }

void MacPopoverVisibilityObserver::setActions(std::function<void()> onShow, std::function<void()> onHide) {
    coordinator_->onShow = std::move(onShow);
    coordinator_->onHide = std::move(onHide);
}

bool MacPopoverVisibilityObserver::isObserving() const { return !coordinator_->tokens.empty(); }

void MacPopoverVisibilityObserver::observe(const std::shared_ptr<PopoverWindow>& window) {
    auto& c = *coordinator_;
    const auto current = c.observedWindow.lock();
    // The same window again (or none again): nothing to change.
    if (window.get() == current.get() && (window != nullptr) == c.observingAny) return;
    c.tokens.clear();
    c.observedWindow = window;
    c.observingAny = window != nullptr;
    if (!window) return;
    window->useLightAppearance();
    std::weak_ptr<Coordinator> weakCoordinator = coordinator_;
    std::weak_ptr<PopoverWindow> weakWindow = window;
    c.tokens.push_back(window->observeKey([weakCoordinator, weakWindow](bool becameKey) {
        auto coordinator = weakCoordinator.lock();
        if (!coordinator) return;
        if (becameKey) {
            // Runs a copy, so an action that calls setActions() does not replace the function
            // while it is running.
            if (auto show = coordinator->onShow) show();
            return;
        }
        // Let the window finish closing before its visibility is read.
        coordinator->loop.post([weakCoordinator, weakWindow] {
            if (auto w = weakWindow.lock(); w && w->isVisible()) return;
            auto later = weakCoordinator.lock();
            if (!later) return;
            if (auto hide = later->onHide) hide();
        });
    }));
}

}  // namespace nappaw
