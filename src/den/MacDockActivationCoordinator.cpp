/*
 * Ties the application's activation policy to the set of open window ids: regular once a window
 * opens, accessory after the last one closes. Opening switches at once, while closing waits a turn
 * and checks again. A reopen request fronts an existing window if it can, else runs the installed
 * action, else the opener its caller gave.
 */
#include "den/MacDockActivationCoordinator.hpp"

#include "base/RunLoop.hpp"

namespace nappaw {

MacDockActivationCoordinator::MacDockActivationCoordinator(Services services)
    : services_(std::move(services)), alive_(std::make_shared<MacDockActivationCoordinator*>(this)) {}

MacDockActivationCoordinator::~MacDockActivationCoordinator() = default;

void MacDockActivationCoordinator::windowDidOpen(std::string_view windowID) {
    const bool hadNone = openWindowIDs_.empty();
    openWindowIDs_.emplace(windowID);

    bool switched = false;
    // A second window changes nothing while the policy is still regular.
    if (hadNone || services_.app.activationPolicy() != AppActivationPolicy::regular) {
        services_.app.setActivationPolicy(AppActivationPolicy::regular);
        switched = true;
    }
    if (services_.applyDockIcon) services_.applyDockIcon(switched);
    if (switched) {
        std::weak_ptr<MacDockActivationCoordinator*> weak = alive_;
        services_.runLoop.post([weak] {
            const auto alive = weak.lock();
            if (!alive) return;
            MacDockActivationCoordinator& self = **alive;
            // Checked again because the window may have closed before this turn.
            if (!self.openWindowIDs_.empty()) self.services_.app.redisplayDockTile();
        });
    }
    services_.app.activateIgnoringOtherApps();
}

void MacDockActivationCoordinator::windowDidClose(std::string_view windowID) {
    // An unknown id removes nothing, but the check for an empty set still follows.
    if (const auto it = openWindowIDs_.find(windowID); it != openWindowIDs_.end()) openWindowIDs_.erase(it);
    if (!openWindowIDs_.empty()) return;
    // A window opened before this runs (closed and reopened, or replaced) keeps the icon.
    std::weak_ptr<MacDockActivationCoordinator*> weak = alive_;
    services_.runLoop.post([weak] {
        const auto alive = weak.lock();
        if (!alive) return;
        MacDockActivationCoordinator& self = **alive;
        if (self.openWindowIDs_.empty() && self.services_.app.activationPolicy() != AppActivationPolicy::accessory)
            self.services_.app.setActivationPolicy(AppActivationPolicy::accessory);
    });
}

bool MacDockActivationCoordinator::handleDockReopen() {
    // Activates even when no window is found and the answer is false.
    services_.app.activateIgnoringOtherApps();
    for (const auto& window : services_.windows.windowsInOrder()) {
        if (!window || window->isPanel() || !window->canBecomeMain()) continue;
        // A hidden window is skipped unless it is miniaturized.
        if (!window->isVisible() && !window->isMiniaturized()) continue;
        if (window->isMiniaturized()) window->deminiaturize();
        window->makeKeyAndOrderFront();
        return true;
    }
    if (onDockReopen_) {
        // A copy: the action may replace itself.
        const auto action = onDockReopen_;
        action();
        return true;
    }
    return false;
}

void MacDockActivationCoordinator::reopen(const std::function<void()>& openDen) {
    // With no ids recorded, the search and the installed action are both skipped and openDen runs
    // directly.
    if (openWindowIDs_.empty() || !handleDockReopen()) {
        if (openDen) openDen();
    }
}

}  // namespace nappaw
