#pragma once
// The fish store as the item profile page reads it. Holds the store by reference; the store
// outlives every page. No Qt.
#include "fish/view/FishProfileSource.hpp"

namespace nappaw {

class MacFishStore;

class MacFishStoreProfileSource final : public FishProfileSource {
public:
    explicit MacFishStoreProfileSource(MacFishStore& store) : store_(store) {}

    FishCatalogItem catalogItem(std::string_view itemID) const override;
    std::optional<FishEventProgress> rewardEvent(std::string_view itemID) const override;
    std::vector<FishCatalogItem> catalog() const override;
    std::int64_t displayBalance() const override;
    bool isOffline() const override;
    bool canSend() const override;
    bool isPaused() const override;
    bool ownedIDsContain(std::string_view itemID) const override;
    void startAndSettle() override;
    void spend(const FishCatalogItem& item, std::function<void(FishSpendOutcome)> done) override;
    Subscription subscribeChanges(std::function<void()> changed) const override;

private:
    MacFishStore& store_;
};

}  // namespace nappaw
