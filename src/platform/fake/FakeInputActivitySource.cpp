#include "platform/fake/FakeInputActivitySource.hpp"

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

}  // namespace nappaw
