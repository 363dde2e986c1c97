#pragma once
// What the avatar sync needs of the account side: whether the user paused cloud sync, and
// who signs the requests. The presence store answers both (the app adapts it).
#include <optional>

#include "server/FriendsConfig.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw {

class CloudSyncAccess {
public:
    virtual ~CloudSyncAccess() = default;
    // The user left cross-device sync while this computer still holds a key.
    virtual bool isCloudSyncPaused() const = 0;
    // The device key when it has an owner, else the account identity, else none.
    virtual std::optional<PelkoAuthSigner> makeSigner(const FriendsConfig& config) const = 0;
};

}  // namespace nappaw
