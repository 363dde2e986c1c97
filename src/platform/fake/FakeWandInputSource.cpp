/*
 * Answers pointer, modifier and age queries from plain fields, and passes events to monitors
 * within the call that sends them. The handler list is shared with its subscriptions, which remove
 * their entry by id.
 */
#include "platform/fake/FakeWandInputSource.hpp"

#include <limits>

namespace nappaw {

std::optional<Point> FakeWandInputSource::pointerLocation() {
    ++locationReads;
    return isAvailable ? location : std::nullopt;
}

std::uint32_t FakeWandInputSource::modifierFlags() {
    ++modifierReads;
    return isAvailable ? modifiers : 0;
}

double FakeWandInputSource::secondsSinceLastMouseDown(PointerButton button) const {
    switch (button) {
        case PointerButton::left: return ageOf(leftDownAt);
        case PointerButton::right: return ageOf(rightDownAt);
        // Presses of these buttons aren't recorded, so they read as never pressed.
        case PointerButton::middle:
        case PointerButton::other: return std::numeric_limits<double>::infinity();
    }
    return std::numeric_limits<double>::infinity();
}

Subscription FakeWandInputSource::addMonitor(Handler handler) {
    if (!isAvailable || !sendsEvents) return {};
    const std::uint64_t id = ++next_;
    handlers_->emplace_back(id, std::make_shared<Handler>(std::move(handler)));
    // Held weakly, so a subscription may outlive the source and then has nothing to remove.
    std::weak_ptr<Entries> weak = handlers_;
    return Subscription([weak, id] {
        if (auto entries = weak.lock())
            std::erase_if(*entries, [id](const auto& entry) { return entry.first == id; });
    });
}

void FakeWandInputSource::moveTo(Point p) {
    location = p;
    send({WandInputEvent::Kind::pointerMoved});
}

void FakeWandInputSource::setModifiers(std::uint32_t flags) {
    modifiers = flags;
    send({WandInputEvent::Kind::modifiersChanged});
}

void FakeWandInputSource::pressButton(PointerButton button) {
    // Only the time is stored; monitors aren't told.
    const double now = clock_.uptimeSeconds();
    if (button == PointerButton::left) leftDownAt = now;
    if (button == PointerButton::right) rightDownAt = now;
}

void FakeWandInputSource::send(const WandInputEvent& event) {
    // Handlers may add or remove monitors while being called, which would invalidate iteration
    // over the live list. The copy shares ownership of each handler, so one removed midway stays
    // alive and still hears this event.
    const Entries snapshot = *handlers_;
    for (const auto& [id, handler] : snapshot) (*handler)(event);
}

double FakeWandInputSource::ageOf(const std::optional<double>& at) const {
    // No press yet counts as infinitely long ago. A press at 10 s read at 12.5 s gives 2.5.
    if (!at) return std::numeric_limits<double>::infinity();
    return clock_.uptimeSeconds() - *at;
}

}  // namespace nappaw
