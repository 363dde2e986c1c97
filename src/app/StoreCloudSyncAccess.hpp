#pragma once
// The avatar sync's account side, answered by the presence store: its pause rule and its
// signer for a configuration (both read the keyring anew). Main actor only.
#include "characters/sync/CloudSyncAccess.hpp"
#include "presence/store/MacPresenceStore.hpp"

namespace nappaw {

class StoreCloudSyncAccess final : public CloudSyncAccess {
public:
    // The store outlives this.
    explicit StoreCloudSyncAccess(const MacPresenceStore& store) : store_(store) {}

    bool isCloudSyncPaused() const override { return store_.isCloudSyncPaused(); }
    std::optional<PelkoAuthSigner> makeSigner(const FriendsConfig& config) const override {
        return store_.makeSigner(config);
    }

private:
    const MacPresenceStore& store_;
};

}  // namespace nappaw
