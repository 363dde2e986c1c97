#pragma once
// The fish store as the redeem strip's wallet. The app makes one next to the fish store and
// keeps it as long as the store (a spend's answer may come after the den has closed).
#include "den/shelves/MacInlineRedeem.hpp"

namespace nappaw {

class MacFishStore;

class MacFishStoreRedeemWallet final : public MacRedeemWallet {
public:
    explicit MacFishStoreRedeemWallet(MacFishStore& store) : store_(store) {}

    bool isPaused() const override;
    bool isOffline() const override;
    std::int64_t displayBalance() const override;
    std::optional<FishCatalogItem> catalogItem(std::string_view itemID) const override;
    bool owns(std::string_view itemID) const override;
    void spend(const FishCatalogItem& item, std::function<void(FishSpendOutcome)> done) override;
    Subscription observe(std::function<void()> changed) const override;

private:
    MacFishStore& store_;
};

}  // namespace nappaw
