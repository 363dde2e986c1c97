#pragma once
// What the devices card reads of the presence store and asks of it. The application hands
// it the store (MacPresenceStoreDevices); tests hand it a fake. Main actor only;
// asynchronous answers arrive once, on the main run loop.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "base/Published.hpp"
#include "server/FriendsError.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {

// The store's pairing facts at one moment.
struct MacDevicesFacts {
    MacPetLocation location = MacPetLocation::mac;
    bool followYouEnabled = false;
    bool isCloudPaired = false;
    int registeredWatchCount = 0;
    // Paired, and the registry lists a device besides this one.
    bool hasOtherRegisteredDevice = false;
    // The sync was paused by leaving the pairing and can be taken up again.
    bool canResumeCloudSync = false;
    friend bool operator==(const MacDevicesFacts&, const MacDevicesFacts&) = default;
};

class MacDevicesPresence {
public:
    using PairingDone = std::function<void(std::expected<void, ServerCallError>)>;

    virtual ~MacDevicesPresence() = default;

    virtual MacDevicesFacts facts() const = 0;
    virtual std::string petName() const = 0;
    // Calls `changed` after every later change of the facts, until the subscription goes.
    [[nodiscard]] virtual Subscription subscribeChanges(std::function<void()> changed) const = 0;

    // Cross-device walking; the store hands a change on to the shared presence.
    virtual void setFollowYouEnabled(bool enabled) = 0;
    // Claims the trimmed text the user pasted and joins the account.
    virtual void claimPairingCode(std::string_view code, PairingDone done) = 0;
    // Always ends unpaired; reports nothing.
    virtual void exitPairing(std::function<void()> done) = 0;
    // Callers judge success by isCloudPaired afterwards.
    virtual void resumeCloudSync(std::function<void()> done) = 0;
};

}  // namespace nappaw
