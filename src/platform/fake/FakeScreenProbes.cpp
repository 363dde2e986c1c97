/*
 * Answers screen questions from the fields the test fills in, and passes session events to
 * observers. Each observer is stored under its own id, which its Subscription uses to remove it
 * again.
 */
#include "platform/fake/FakeScreenProbes.hpp"

#include <algorithm>

namespace nappaw {

std::optional<Rect> FakeScreenProbes::displayBounds(std::uint32_t displayID) {
    for (const auto& [id, rect] : displays) {
        if (id == displayID) return rect;
    }
    return std::nullopt;
}

std::optional<std::vector<ProbeWindow>> FakeScreenProbes::windowsFrontToBack() {
    ++windowListReads;
    return windows;
}

bool FakeScreenProbes::isDisplayMirrored(std::uint32_t displayID) {
    return std::ranges::find(mirrored, displayID) != mirrored.end();
}

Subscription FakeScreenProbes::observeSessionEvents(std::function<void(ScreenSessionEvent)> onEvent) {
    const std::uint64_t id = nextId_++;
    observers_->push_back({id, std::move(onEvent)});
    // Weak, so a subscription that outlives this object finds no list and does nothing.
    std::weak_ptr<std::vector<Observer>> weak = observers_;
    return Subscription([weak, id] {
        if (auto list = weak.lock()) std::erase_if(*list, [id](const Observer& o) { return o.id == id; });
    });
}

void FakeScreenProbes::emit(ScreenSessionEvent event) {
    // A copy: an observer may unsubscribe while it runs.
    const auto current = *observers_;
    for (const auto& o : current) o.fn(event);
}

std::size_t FakeScreenProbes::observerCount() const { return observers_->size(); }

}  // namespace nappaw
