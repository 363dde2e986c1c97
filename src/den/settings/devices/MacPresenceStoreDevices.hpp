#pragma once
// The devices card's view of the application's presence store.
#include "den/settings/devices/MacDevicesPresence.hpp"

namespace nappaw {

class MacPresenceStore;

class MacPresenceStoreDevices final : public MacDevicesPresence {
public:
    // The store outlives this and every subscription made through it.
    explicit MacPresenceStoreDevices(MacPresenceStore& store) : store_(store) {}

    MacDevicesFacts facts() const override;
    std::string petName() const override;
    // Told on changes of the pet's place, the cross-device switch, the pairing (keys stored
    // or removed, the cloud link up or down) and the registered devices.
    [[nodiscard]] Subscription subscribeChanges(std::function<void()> changed) const override;
    void setFollowYouEnabled(bool enabled) override;
    // The phone copies its pairing code as a version-1 link: the store joins with it.
    void claimPairingCode(std::string_view code, PairingDone done) override;
    void exitPairing(std::function<void()> done) override;
    void resumeCloudSync(std::function<void()> done) override;

private:
    MacPresenceStore& store_;
};

}  // namespace nappaw
