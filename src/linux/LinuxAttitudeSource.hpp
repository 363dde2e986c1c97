#pragma once
// Headphone attitude on Linux: no desktop service reports the head attitude of
// motion-sensing headphones, so this backend says it is unavailable and never delivers.
#include "platform/AttitudeSource.hpp"

namespace nappaw {

class LinuxAttitudeSource final : public AttitudeSource {
public:
    void setHandlers(Handlers handlers) override;
    bool available() const override { return false; }
    // Nothing here needs the user's permission.
    AttitudeAuthorization authorization() const override { return AttitudeAuthorization::authorized; }
    bool isActive() const override { return false; }
    void startUpdates() override {}
    void stopUpdates() override {}

private:
    Handlers handlers_;  // kept for the interface's sake; never called
};

}  // namespace nappaw
