#pragma once
// The power-saving mode from power-profiles-daemon on the system bus: on while its active
// profile is "power-saver". No bus or no daemon reads as off.
#include <memory>
#include <string>
#include <string_view>

#include "platform/PowerMode.hpp"

namespace nappaw {

class PowerProfilesPowerMode final : public PowerMode {
public:
    // Main actor, with the Qt event loop running. busAddress empty: the system bus.
    explicit PowerProfilesPowerMode(const std::string& busAddress = {});
    ~PowerProfilesPowerMode() override;
    PowerProfilesPowerMode(const PowerProfilesPowerMode&) = delete;
    PowerProfilesPowerMode& operator=(const PowerProfilesPowerMode&) = delete;

    bool available() const override;
    const Published<bool>& lowPowerMode() const override { return value_; }

    static bool isPowerSaver(std::string_view profile) { return profile == "power-saver"; }

    class Watcher;

private:
    Published<bool> value_{false};
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace nappaw
