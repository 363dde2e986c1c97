#pragma once
// Desktop-wide pointer events sent by the test, synchronously, to every monitor.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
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

    void armArrivalCapture(std::optional<ArrivalCapture> capture) override {
        ++armCalls;
        armed = std::move(capture);
    }
    bool takeArrivalCaptured() override { return std::exchange(captured, false); }
    // The pointer's move onto `p` (desktop points) with `modifiers` held, as the backend
    // sees it: an armed capture it hits sets its region first, then the move is sent.
    void arrive(Point p, std::uint32_t modifiers = 0);

    std::optional<ArrivalCapture> armed;
    int armCalls = 0;
    bool captured = false;
    // The last region an arrival set, and on which window.
    std::optional<std::pair<std::uint64_t, std::vector<Rect>>> capturedRegion;

    std::size_t monitorCount() const { return handlers_->size(); }
    int addCalls = 0;

private:
    using Entries = std::vector<std::pair<std::uint64_t, std::shared_ptr<Handler>>>;
    std::shared_ptr<Entries> handlers_ = std::make_shared<Entries>();
    std::uint64_t next_ = 0;
};

}  // namespace nappaw
