#pragma once
// The erase row's view of the application's presence store.
#include "den/settings/erase/MacAccountErasePresence.hpp"

namespace nappaw {

class MacPresenceStore;

class MacPresenceStoreErase final : public MacAccountErasePresence {
public:
    // The store outlives this and every subscription made through it.
    explicit MacPresenceStoreErase(MacPresenceStore& store) : store_(store) {}

    bool signsWithAccountIdentity() const override;
    bool hasSigner() const override;
    // Keys come and go with a join, an adoption, an exit and the erase's wipe; a resume, a
    // revocation or a relink moves the cloud link.
    [[nodiscard]] Subscription subscribeChanges(std::function<void()> changed) const override;
    void deleteAccountAndLocalData(EraseDone done) override;

private:
    MacPresenceStore& store_;
};

}  // namespace nappaw
