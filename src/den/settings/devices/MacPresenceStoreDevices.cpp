/*
 * Adapts MacPresenceStore to the devices card. Reads are snapshots of the store's present values,
 * operations are handed on, and subscribeChanges() merges five sources into one callback without
 * data, after which the listener reads facts() again. Presence updates are filtered first: only
 * those that alter the device registry reach the callback.
 */
#include "den/settings/devices/MacPresenceStoreDevices.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "presence/store/MacPresenceStore.hpp"

namespace nappaw {

MacDevicesFacts MacPresenceStoreDevices::facts() const {
    MacDevicesFacts facts;
    facts.location = store_.location().value();
    facts.followYouEnabled = store_.followYouEnabled().value();
    facts.isCloudPaired = store_.isCloudPaired().value();
    facts.registeredWatchCount = store_.registeredWatchCount();
    facts.hasOtherRegisteredDevice = store_.hasOtherAccountDevice();
    facts.canResumeCloudSync = store_.canResumeCloudSync();
    return facts;
}

std::string MacPresenceStoreDevices::petName() const { return store_.petName().value(); }

Subscription MacPresenceStoreDevices::subscribeChanges(std::function<void()> changed) const {
    auto shared = std::make_shared<std::function<void()>>(std::move(changed));
    auto subscriptions = std::make_shared<std::vector<Subscription>>();
    // Generic, so that one handler fits each source's value type; the value itself is dropped. The
    // callback is called unchecked and must not be empty.
    const auto tell = [shared](const auto&) { (*shared)(); };
    subscriptions->push_back(store_.location().subscribe(tell));
    subscriptions->push_back(store_.followYouEnabled().subscribe(tell));
    subscriptions->push_back(store_.isCloudPaired().subscribe(tell));
    // Keys stored or removed by a join, an adoption, an exit or the erase's wipe.
    subscriptions->push_back(store_.pairingChanged().subscribe(tell));
    // The watch count and the other devices come from the registry; the presence itself
    // changes far more often than that.
    auto registry = std::make_shared<DeviceRegistry>(store_.coordinator().presence().value().registry);
    subscriptions->push_back(store_.coordinator().presence().subscribe([shared, registry](const PetPresence& presence) {
        // The last seen registry is stored before the callback runs, so an update nested inside
        // the callback is compared with the new registry, not with the outdated one.
        if (presence.registry == *registry) return;
        *registry = presence.registry;
        (*shared)();
    }));
    return Subscription([subscriptions] { subscriptions->clear(); });
}

void MacPresenceStoreDevices::setFollowYouEnabled(bool enabled) { store_.setFollowYouEnabled(enabled); }

void MacPresenceStoreDevices::claimPairingCode(std::string_view code, PairingDone done) {
    // The wrapper allows an empty done: the result is then dropped instead of
    // std::bad_function_call being thrown.
    store_.joinWithPairingLink(code, [done = std::move(done)](std::expected<void, ServerCallError> result) {
        if (done) done(std::move(result));
    });
}

void MacPresenceStoreDevices::exitPairing(std::function<void()> done) { store_.exitPairing(std::move(done)); }

void MacPresenceStoreDevices::resumeCloudSync(std::function<void()> done) {
    store_.resumeCloudSync(std::move(done));
}

}  // namespace nappaw
