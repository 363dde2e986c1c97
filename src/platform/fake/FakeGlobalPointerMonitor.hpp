#pragma once
// Desktop-wide pointer events sent by the test, synchronously, to every monitor.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GlobalPointerMonitor.hpp"

namespace nappaw {

class FakeGlobalPointerMonitor final : public GlobalPointerMonitor {
public:
    bool isAvailable = true;

    bool available() const override { return isAvailable; }
    Subscription addMonitor(Handler handler) override;

    void send(const GlobalPointerEvent& event);
    void press(PointerButton button) { send({GlobalPointerEvent::Kind::press, button, 0}); }
    void release(PointerButton button) { send({GlobalPointerEvent::Kind::release, button, 0}); }
    void move() { send({GlobalPointerEvent::Kind::moved, PointerButton::left, 0}); }
    void changeModifiers(std::uint32_t modifiers) {
        send({GlobalPointerEvent::Kind::modifiersChanged, PointerButton::left, modifiers});
    }

    std::size_t monitorCount() const { return handlers_->size(); }
    int addCalls = 0;

private:
    using Entries = std::vector<std::pair<std::uint64_t, std::shared_ptr<Handler>>>;
    std::shared_ptr<Entries> handlers_ = std::make_shared<Entries>();
    std::uint64_t next_ = 0;
};

}  // namespace nappaw
