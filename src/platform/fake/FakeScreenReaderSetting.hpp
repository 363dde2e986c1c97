#pragma once
// The screen reader flag, switched by the test.
#include "platform/ScreenReaderSetting.hpp"

namespace nappaw {

class FakeScreenReaderSetting final : public ScreenReaderSetting {
public:
    explicit FakeScreenReaderSetting(bool initial = false) : value_(initial) {}
    const Published<bool>& screenReaderEnabled() const override { return value_; }
    void set(bool enabled) { value_.set(enabled); }

private:
    Published<bool> value_;
};

}  // namespace nappaw
