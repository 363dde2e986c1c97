#pragma once
// The network path, switched by the test.
#include "platform/NetworkPath.hpp"

namespace nappaw {

class FakeNetworkPath final : public NetworkPath {
public:
    explicit FakeNetworkPath(bool satisfied = true) : satisfied_(satisfied) {}
    const Published<bool>& satisfied() const override { return satisfied_; }
    void setSatisfied(bool satisfied) { satisfied_.set(satisfied); }

private:
    Published<bool> satisfied_;
};

}  // namespace nappaw
