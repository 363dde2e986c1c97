/*
 * Answers the profile page's questions by asking the fish store at each call and keeps no copy of
 * its own, so a getter gives the store's value of that moment. Changes travel the other way:
 * subscribeChanges folds seven published store fields into one callback without arguments, and the
 * page then reads the getters again to learn what is new.
 */
#include "fish/view/MacFishStoreProfileSource.hpp"

#include <memory>

#include "fish/MacFishStore.hpp"

namespace nappaw {

FishCatalogItem MacFishStoreProfileSource::catalogItem(std::string_view itemID) const {
    return store_.catalogItem(itemID);
}

std::optional<FishEventProgress> MacFishStoreProfileSource::rewardEvent(std::string_view itemID) const {
    return store_.rewardEvent(itemID);
}

std::vector<FishCatalogItem> MacFishStoreProfileSource::catalog() const { return store_.catalog().value(); }

std::int64_t MacFishStoreProfileSource::displayBalance() const { return store_.displayBalance().value(); }

bool MacFishStoreProfileSource::isOffline() const { return store_.isOffline().value(); }

// Reads the path state, not the value behind isOffline(), so the two can disagree at a given
// moment.
bool MacFishStoreProfileSource::canSend() const { return !store_.isPathOffline().value(); }

bool MacFishStoreProfileSource::isPaused() const { return store_.isPaused().value(); }

bool MacFishStoreProfileSource::ownedIDsContain(std::string_view itemID) const { return store_.owns(itemID); }

void MacFishStoreProfileSource::startAndSettle() {
    store_.start();
    store_.sync(true, true);
}

void MacFishStoreProfileSource::spend(const FishCatalogItem& item, std::function<void(FishSpendOutcome)> done) {
    store_.spend(item, std::move(done));
}

// The callback isn't told which field changed, and a store update that touches three of these
// fields can call it three times, so it must bear repeated calls.
Subscription MacFishStoreProfileSource::subscribeChanges(std::function<void()> changed) const {
    // Each field the page reads, observed after it changed (the store's willChange comes
    // before the new value is in place).
    auto shared = std::make_shared<std::function<void()>>(std::move(changed));
    // The returned Subscription owns this list through its cancel function, which drops all seven
    // together.
    auto subs = std::make_shared<std::vector<Subscription>>();
    subs->push_back(store_.displayBalance().subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(store_.isPaused().subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(store_.isOffline().subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(store_.isPathOffline().subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(store_.catalog().subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(store_.events().subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(store_.ownedItems().subscribe([shared](const auto&) { (*shared)(); }));
    return Subscription([subs] { subs->clear(); });
}

}  // namespace nappaw
