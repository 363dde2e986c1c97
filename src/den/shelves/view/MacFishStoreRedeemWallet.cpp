#include "den/shelves/view/MacFishStoreRedeemWallet.hpp"

#include <memory>
#include <vector>

#include "menubar/interim/MacFishStore.hpp"

namespace nappaw {

bool MacFishStoreRedeemWallet::isPaused() const { return store_.isPaused().value(); }

bool MacFishStoreRedeemWallet::isOffline() const { return store_.isOffline().value(); }

std::int64_t MacFishStoreRedeemWallet::displayBalance() const { return store_.displayBalance().value(); }

std::optional<FishCatalogItem> MacFishStoreRedeemWallet::catalogItem(std::string_view itemID) const {
    return store_.catalogItem(itemID);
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
    subs->push_back(store_.isOffline().subscribe(tell));
    subs->push_back(store_.displayBalance().subscribe(tell));
    subs->push_back(store_.catalog().subscribe(tell));
    return Subscription([subs] { subs->clear(); });
}

}  // namespace nappaw
