#pragma once
// The power-saving mode, switched by the test.
#include "platform/PowerMode.hpp"

namespace nappaw {

class FakePowerMode final : public PowerMode {
public:
    explicit FakePowerMode(bool initial = false) : value_(initial) {}
    bool available() const override { return true; }
    const Published<bool>& lowPowerMode() const override { return value_; }
    void set(bool lowPower) { value_.set(lowPower); }

private:
    Published<bool> value_;
};

}  // namespace nappaw
