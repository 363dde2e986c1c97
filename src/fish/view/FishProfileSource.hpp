#pragma once
// What the item profile page reads of the fish wallet and asks of it: the item lookups, the
// wallet's flags, the owned items, the settling sync when the page shows, and spending.
// The app passes the fish store through MacFishStoreProfileSource; tests pass a double.
// Main actor only. No Qt.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Published.hpp"
#include "fish/wire/FishSpendOutcome.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {

class FishProfileSource {
public:
    virtual ~FishProfileSource() = default;

    // Never empty: an id nobody lists still gives an entry.
    virtual FishCatalogItem catalogItem(std::string_view itemID) const = 0;
    virtual std::optional<FishEventProgress> rewardEvent(std::string_view itemID) const = 0;
    virtual std::vector<FishCatalogItem> catalog() const = 0;
    virtual std::int64_t displayBalance() const = 0;
    virtual bool isOffline() const = 0;
    // Whether a spend may be sent: no network path holds it back (a request that failed
    // earlier does not; the next one tries again).
    virtual bool canSend() const { return !isOffline(); }
    virtual bool isPaused() const = 0;
    // Whether the owned-item ids hold exactly this id.
    virtual bool ownedIDsContain(std::string_view itemID) const = 0;

    // Starts the wallet and syncs it, queued facts first, settling (the page was shown).
    virtual void startAndSettle() = 0;
    // Answers once, on the main actor.
    virtual void spend(const FishCatalogItem& item, std::function<void(FishSpendOutcome)> done) = 0;
    // Called after any of the values above may have changed (owned items included).
    [[nodiscard]] virtual Subscription subscribeChanges(std::function<void()> changed) const = 0;
};

}  // namespace nappaw
