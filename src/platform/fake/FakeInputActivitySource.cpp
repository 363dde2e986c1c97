/*
 * Counts key presses and mouse events while at least one listen() subscription is alive, and
 * passes wheel notches to separate watchers. Both subscriptions reach their shared state through
 * weak pointers, so they may be released after the source is gone.
 */
#include "platform/fake/FakeInputActivitySource.hpp"

#include <algorithm>
#include <cstdlib>

namespace nappaw {

Subscription FakeInputActivitySource::listen() {
    ++listenCalls;
    if (!isAvailable) return {};
    ++*listeners_;
    std::weak_ptr<int> weak = listeners_;
    return Subscription([weak] {
        if (auto listeners = weak.lock()) --*listeners;
    });
}

bool FakeInputActivitySource::pressKeys(int count) {
    // Without a listener neither the count nor the time moves, and nothing is made up later.
    if (*listeners_ == 0 || count <= 0) return false;
    activity_.keyPresses += static_cast<std::uint64_t>(count);
    activity_.lastKeyPressAt = loop_.uptimeSeconds();
    return true;
}

bool FakeInputActivitySource::mouseEvents(int count) {
    if (*listeners_ == 0 || count <= 0) return false;
    activity_.mouseEvents += static_cast<std::uint64_t>(count);
    activity_.lastMouseEventAt = loop_.uptimeSeconds();
    return true;
}

Subscription FakeInputActivitySource::watchWheel(WheelHandler handler) {
    if (!isAvailable || !handler) return {};
    const std::uint64_t id = ++nextWheelID_;
    wheelHandlers_->emplace_back(id, std::make_shared<WheelHandler>(std::move(handler)));
    std::weak_ptr<WheelHandlers> weak = wheelHandlers_;
    return Subscription([weak, id] {
        if (auto handlers = weak.lock()) std::erase_if(*handlers, [id](const auto& entry) { return entry.first == id; });
    });
}

bool FakeInputActivitySource::wheel(int notches) {
    if (wheelHandlers_->empty() || notches == 0) return false;
    const double deltaY = notches > 0 ? kWheelNotchPoints : -kWheelNotchPoints;
    // Notches are sent one by one: wheel(-3) tells watchers three times with a negative delta and
    // adds three mouse events if someone listens.
    for (int i = 0; i < std::abs(notches); ++i) {
        // Counted first, so a handler that reads activity() already sees this notch.
        mouseEvents(1);
        const WheelNotch notch{deltaY, loop_.uptimeSeconds()};
        // Taken afresh for each notch, so a watcher that stops during one notch is not told of the
        // next.
        const auto snapshot = *wheelHandlers_;  // a handler may stop watching
        for (const auto& [id, handler] : snapshot) (*handler)(notch);
    }
    return true;
}

}  // namespace nappaw
