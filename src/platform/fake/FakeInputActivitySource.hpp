#pragma once
// Keyboard and mouse activity as the test makes it: presses and mouse events counted only
// while someone listens, as a real source counts them, stamped with the run loop's time.
#include <cstdint>
#include <memory>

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

    // Counted only while listened to; false when nobody listens.
    bool pressKeys(int count = 1);
    bool mouseEvents(int count = 1);
    // Puts the counts and times where a test wants them (near wrapping, say).
    void preset(const InputActivity& activity) { activity_ = activity; }

    int listeners() const { return *listeners_; }
    int listenCalls = 0;

private:
    RunLoop& loop_;
    InputActivity activity_;
    std::shared_ptr<int> listeners_ = std::make_shared<int>(0);
};

}  // namespace nappaw
