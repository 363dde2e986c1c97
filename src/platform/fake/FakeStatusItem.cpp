/*
 * Stores what the program sets on the tray icon and plays clicks to its handlers. Handlers run in
 * the order they subscribed, since the map is sorted by rising ids.
 */
#include "platform/fake/FakeStatusItem.hpp"

#include <vector>

namespace nappaw {

void FakeStatusItem::setIcon(const StatusItemIcon& icon) {
    icon_ = icon;
    ++iconSetCount_;
}

void FakeStatusItem::setVisible(bool visible) {
    if (available_) visible_ = visible;
}

Subscription FakeStatusItem::onActivated(ActivationHandler handler) {
    const int id = nextHandler_++;
    handlers_->emplace(id, std::make_shared<ActivationHandler>(std::move(handler)));
    std::weak_ptr<Handlers> weak = handlers_;
    return Subscription([weak, id] {
        if (auto handlers = weak.lock()) handlers->erase(id);
    });
}

void FakeStatusItem::activate(std::optional<Rect> geometry) {
    const StatusItemActivation activation{geometry ? geometry : geometry_};
    // A handler may unsubscribe while the round runs.
    std::vector<std::weak_ptr<ActivationHandler>> round;
    for (const auto& [id, handler] : *handlers_) round.push_back(handler);
    for (const auto& weak : round) {
        // The locked pointer keeps a handler alive while it runs, even if it unsubscribes itself;
        // one removed earlier in the round is skipped.
        if (auto handler = weak.lock()) (*handler)(activation);
    }
}

}  // namespace nappaw
