#pragma once
// X11 desktops have no application-wide dock presence to switch: the task bar lists the
// windows themselves. The policy is only remembered, and activation is the window's own
// raise (the den and the other windows raise themselves when they come to the front).
#include "platform/AppPresence.hpp"

namespace nappaw {

class UnavailableAppPresence final : public AppPresence {
public:
    bool available() const override { return false; }
    AppActivationPolicy activationPolicy() const override { return policy_; }
    void setActivationPolicy(AppActivationPolicy policy) override { policy_ = policy; }
    void redisplayDockTile() override {}
    void activateIgnoringOtherApps() override {}

private:
    AppActivationPolicy policy_ = AppActivationPolicy::accessory;
};

}  // namespace nappaw
