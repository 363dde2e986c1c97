/*
 * Adapts a MacPresenceExtras store to what the devices card needs: facts() copies the current
 * values, subscribeChanges() bundles three of the store's signals into one callback, and the
 * operations pass straight through. The callback carries no data, so a listener reads facts()
 * again to learn what changed.
 */
#include "den/settings/devices/MacPresenceExtrasDevices.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "menubar/interim/MacPresenceExtras.hpp"

namespace nappaw {

MacDevicesFacts MacPresenceExtrasDevices::facts() const {
    MacDevicesFacts facts;
    facts.location = store_.location().value();
    facts.followYouEnabled = store_.followYouEnabled().value();
    facts.isCloudPaired = store_.isCloudPaired();
    facts.registeredWatchCount = store_.registeredWatchCount();
    facts.hasOtherRegisteredDevice = store_.hasOtherRegisteredDevice();
    facts.canResumeCloudSync = store_.canResumeCloudSync();
    return facts;
}

std::string MacPresenceExtrasDevices::petName() const { return store_.petName(); }

Subscription MacPresenceExtrasDevices::subscribeChanges(std::function<void()> changed) const {
    // The three handlers share one copy of the callback, which must not be empty: it is called
    // unchecked.
    auto shared = std::make_shared<std::function<void()>>(std::move(changed));
    auto subscriptions = std::make_shared<std::vector<Subscription>>();
    subscriptions->push_back(store_.location().subscribe([shared](const MacPetLocation&) { (*shared)(); }));
    subscriptions->push_back(store_.followYouEnabled().subscribe([shared](const bool&) { (*shared)(); }));
    subscriptions->push_back(store_.pairingChanged().subscribe([shared](const std::uint64_t&) { (*shared)(); }));
    // The closure owns the vector that keeps the three subscriptions alive; clearing it drops them
    // together.
    return Subscription([subscriptions] { subscriptions->clear(); });
}

void MacPresenceExtrasDevices::setFollowYouEnabled(bool enabled) { store_.setFollowYouEnabled(enabled); }

void MacPresenceExtrasDevices::claimPairingCode(std::string_view code, PairingDone done) {
    store_.claimPairingCode(code, std::move(done));
}

void MacPresenceExtrasDevices::exitPairing(std::function<void()> done) { store_.exitPairing(std::move(done)); }

void MacPresenceExtrasDevices::resumeCloudSync(std::function<void()> done) {
    store_.resumeCloudSync(std::move(done));
}

}  // namespace nappaw
