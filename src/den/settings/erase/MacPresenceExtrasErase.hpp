#pragma once
// The erase row's view of the application's presence store.
#include "den/settings/erase/MacAccountErasePresence.hpp"

namespace nappaw {

class MacPresenceExtras;

class MacPresenceExtrasErase final : public MacAccountErasePresence {
public:
    // The store outlives this.
    explicit MacPresenceExtrasErase(MacPresenceExtras& store) : store_(store) {}

    bool signsWithAccountIdentity() const override;
    bool hasSigner() const override;
    [[nodiscard]] Subscription subscribeChanges(std::function<void()> changed) const override;
    void deleteAccountAndLocalData(EraseDone done) override;

private:
    MacPresenceExtras& store_;
};

}  // namespace nappaw
