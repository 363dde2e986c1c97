/*
 * Forwards the MacDevicesPresence calls to a MacPresenceExtras, which is only forward-declared
 * here, so including this header does not pull in the store's own.
 */
#pragma once
// The devices card's view of the application's presence store.
#include "den/settings/devices/MacDevicesPresence.hpp"

namespace nappaw {

class MacPresenceExtras;

class MacPresenceExtrasDevices final : public MacDevicesPresence {
public:
    // The store outlives this.
    explicit MacPresenceExtrasDevices(MacPresenceExtras& store) : store_(store) {}

    MacDevicesFacts facts() const override;
    std::string petName() const override;
    [[nodiscard]] Subscription subscribeChanges(std::function<void()> changed) const override;
    void setFollowYouEnabled(bool enabled) override;
    void claimPairingCode(std::string_view code, PairingDone done) override;
    void exitPairing(std::function<void()> done) override;
    void resumeCloudSync(std::function<void()> done) override;

private:
    // Bound once in the constructor and never reseated: another store needs another adapter.
    MacPresenceExtras& store_;
};

}  // namespace nappaw
