#include "den/shelves/view/MacFishStoreRedeemWallet.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "fish/MacFishStore.hpp"

namespace nappaw {

bool MacFishStoreRedeemWallet::isPaused() const { return store_.isPaused().value(); }

// Only a missing network path holds the strip's button back: after a request that failed
// the next press tries the server again.
bool MacFishStoreRedeemWallet::isOffline() const { return store_.isPathOffline().value(); }

std::int64_t MacFishStoreRedeemWallet::displayBalance() const { return store_.displayBalance().value(); }

std::optional<FishCatalogItem> MacFishStoreRedeemWallet::catalogItem(std::string_view itemID) const {
    // Only what the catalog lists (the store's own lookup answers a placeholder otherwise).
    const auto& items = store_.catalog().value();
    const auto found = std::ranges::find(items, itemID, &FishCatalogItem::id);
    if (found == items.end()) return std::nullopt;
    return *found;
}

bool MacFishStoreRedeemWallet::owns(std::string_view itemID) const { return store_.owns(itemID); }

void MacFishStoreRedeemWallet::spend(const FishCatalogItem& item, std::function<void(FishSpendOutcome)> done) {
    store_.spend(item, done);
}

Subscription MacFishStoreRedeemWallet::observe(std::function<void()> changed) const {
    // One subscription that ends every observation of the store's values at once.
    auto subs = std::make_shared<std::vector<Subscription>>();
    const auto tell = [changed](const auto&) { changed(); };
    subs->push_back(store_.isPaused().subscribe(tell));
    subs->push_back(store_.isPathOffline().subscribe(tell));
    subs->push_back(store_.displayBalance().subscribe(tell));
    subs->push_back(store_.catalog().subscribe(tell));
    subs->push_back(store_.ownedItems().subscribe(tell));
    return Subscription([subs] { subs->clear(); });
}

}  // namespace nappaw
