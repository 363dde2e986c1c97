#pragma once
// Idle time and screen-saver state set by the test.
#include <optional>

#include "platform/SystemIdle.hpp"

namespace nappaw {

class FakeSystemIdle final : public SystemIdle {
public:
    bool isAvailable = true;
    std::optional<double> idle = 0.0;
    bool screenSaver = false;
    int polls = 0;  // calls of idleSeconds()

    bool available() const override { return isAvailable; }
    std::optional<double> idleSeconds() override;
    bool screenSaverActive() override { return screenSaver; }
};

}  // namespace nappaw
