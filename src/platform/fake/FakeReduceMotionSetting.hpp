#pragma once
// The desktop's reduce-motion preference, switched by the test.
#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

class FakeReduceMotionSetting final : public ReduceMotionSetting {
public:
    explicit FakeReduceMotionSetting(bool initial = false) : value_(initial) {}
    const Published<bool>& reduceMotion() const override { return value_; }
    void set(bool reduce) { value_.set(reduce); }

private:
    Published<bool> value_;
};

}  // namespace nappaw
