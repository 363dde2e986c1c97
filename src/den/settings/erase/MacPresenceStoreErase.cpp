/*
 * Adapts the presence store to what the erase row needs, merging two of its publishers into one
 * subscription.
 */
#include "den/settings/erase/MacPresenceStoreErase.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "presence/store/MacPresenceStore.hpp"

namespace nappaw {

bool MacPresenceStoreErase::signsWithAccountIdentity() const { return store_.holdsAccountIdentity(); }

bool MacPresenceStoreErase::hasSigner() const { return store_.hasSigner(); }

Subscription MacPresenceStoreErase::subscribeChanges(std::function<void()> changed) const {
    auto shared = std::make_shared<std::function<void()>>(std::move(changed));
    // One returned handle has to end two subscriptions, so both live in a shared vector that the
    // handle's action clears.
    auto subscriptions = std::make_shared<std::vector<Subscription>>();
    const auto tell = [shared](const auto&) { (*shared)(); };
    subscriptions->push_back(store_.isCloudPaired().subscribe(tell));
    subscriptions->push_back(store_.pairingChanged().subscribe(tell));
    return Subscription([subscriptions] { subscriptions->clear(); });
}

void MacPresenceStoreErase::deleteAccountAndLocalData(EraseDone done) {
    store_.deleteAccountAndLocalData([done = std::move(done)](std::expected<bool, ServerCallError> result) {
        // An empty callback is allowed: the erase still runs and its answer is dropped.
        if (done) done(std::move(result));
    });
}

}  // namespace nappaw
