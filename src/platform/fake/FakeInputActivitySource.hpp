#pragma once
// Keyboard and mouse activity as the test makes it: presses and mouse events counted only
// while someone listens, as a real source counts them, stamped with the run loop's time.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/InputActivitySource.hpp"

namespace nappaw {

class FakeInputActivitySource final : public InputActivitySource {
public:
    explicit FakeInputActivitySource(RunLoop& loop) : loop_(loop) {}

    bool isAvailable = true;

    bool available() const override { return isAvailable; }
    Subscription listen() override;
    InputActivity activity() const override { return activity_; }
    Subscription watchWheel(WheelHandler handler) override;

    // Counted only while listened to; false when nobody listens.
    bool pressKeys(int count = 1);
    bool mouseEvents(int count = 1);
    // Vertical wheel notches, told at once to every wheel watcher: positive up, negative
    // down. Each also counts as a mouse event when someone listens. False when nobody
    // watches the wheel.
    bool wheel(int notches);
    int wheelWatchers() const { return static_cast<int>(wheelHandlers_->size()); }
    // Puts the counts and times where a test wants them (near wrapping, say).
    void preset(const InputActivity& activity) { activity_ = activity; }

    int listeners() const { return *listeners_; }
    int listenCalls = 0;

private:
    RunLoop& loop_;
    InputActivity activity_;
    std::shared_ptr<int> listeners_ = std::make_shared<int>(0);
    using WheelHandlers = std::vector<std::pair<std::uint64_t, std::shared_ptr<WheelHandler>>>;
    std::shared_ptr<WheelHandlers> wheelHandlers_ = std::make_shared<WheelHandlers>();
    std::uint64_t nextWheelID_ = 0;
};

}  // namespace nappaw
