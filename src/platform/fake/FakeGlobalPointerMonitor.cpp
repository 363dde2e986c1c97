/*
 * Sends pointer events to the registered monitors in the order they were added. Each subscription
 * removes its own entry by id.
 */
#include "platform/fake/FakeGlobalPointerMonitor.hpp"

namespace nappaw {

Subscription FakeGlobalPointerMonitor::addMonitor(Handler handler) {
    ++addCalls;
    if (!isAvailable) return {};
    const std::uint64_t id = ++next_;
    handlers_->emplace_back(id, std::make_shared<Handler>(std::move(handler)));
    // Held weakly, so a subscription may outlive the monitor.
    std::weak_ptr<Entries> weak = handlers_;
    return Subscription([weak, id] {
        if (auto entries = weak.lock())
            std::erase_if(*entries, [id](const auto& entry) { return entry.first == id; });
    });
}

void FakeGlobalPointerMonitor::send(const GlobalPointerEvent& event) {
    // Handlers may unsubscribe during the loop; the copy's shared pointers keep them alive until
    // it ends.
    const Entries snapshot = *handlers_;
    for (const auto& [id, handler] : snapshot) (*handler)(event);
}

void FakeGlobalPointerMonitor::arrive(Point p, std::uint32_t modifiers) {
    // One shared modifier bit is enough to prevent the capture.
    if (armed && (modifiers & armed->heldModifiersThatPass) == 0 && armed->hits(p)) {
        capturedRegion.emplace(armed->window, armed->regionPixels);
        captured = true;
        // A capture works once and must be armed again.
        armed.reset();
    }
    move();
}

}  // namespace nappaw
