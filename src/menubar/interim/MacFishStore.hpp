#pragma once
// The fish wallet as the tray reads it. The wallet itself (its sync with the server, the
// catalog and the day's awards) comes with the fish economy; until then this minimal store
// holds an empty wallet: balance 0, nothing awarded of a cap of 0, not paused, no catalog,
// nothing owned, and no server to spend with (a spend answers offline at once).
// Main actor only. The app makes one and passes it by reference.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Published.hpp"
#include "fish/wire/FishSpendOutcome.hpp"
#include "fish/wire/FishWire.hpp"

namespace nappaw {

class MacFishStore {
public:
    MacFishStore() = default;
    MacFishStore(const MacFishStore&) = delete;
    MacFishStore& operator=(const MacFishStore&) = delete;

    const Published<std::int64_t>& displayBalance() const { return displayBalance_; }
    const Published<std::int64_t>& todayAwarded() const { return todayAwarded_; }
    const Published<std::int64_t>& todayCap() const { return todayCap_; }
    const Published<bool>& isPaused() const { return isPaused_; }
    // No usable network path, or a spend's request could not be made.
    const Published<bool>& isOffline() const { return isOffline_; }
    // The items fish can redeem and the festival events running now.
    const Published<std::vector<FishCatalogItem>>& catalog() const { return catalog_; }
    const Published<std::vector<FishEventProgress>>& events() const { return events_; }

    // Bumped before any of the fields above changes (observers rebuild on a later turn).
    const Published<std::uint64_t>& willChange() const { return willChange_; }

    // Works once per process; the empty wallet has nothing to start.
    void start() {}

    // The catalog's entry for the id; none when the catalog does not list it.
    std::optional<FishCatalogItem> catalogItem(std::string_view itemID) const {
        const auto& items = catalog_.value();
        const auto found = std::ranges::find(items, itemID, &FishCatalogItem::id);
        if (found == items.end()) return std::nullopt;
        return *found;
    }
    // Whether the account owns the item; the empty wallet owns nothing.
    bool owns(std::string_view) const { return false; }
    // Spends fish on the item at its price. Without a server no signed request can be
    // made: the answer is offline, at once (a retry is the same request).
    void spend(const FishCatalogItem&, const std::function<void(FishSpendOutcome)>& done) {
        if (done) done(FishSpendOutcome::offline());
    }

private:
    Published<std::int64_t> displayBalance_{0};
    Published<std::int64_t> todayAwarded_{0};
    Published<std::int64_t> todayCap_{0};
    Published<bool> isPaused_{false};
    Published<bool> isOffline_{false};
    Published<std::vector<FishCatalogItem>> catalog_;
    Published<std::vector<FishEventProgress>> events_;
    Published<std::uint64_t> willChange_{0};
};

}  // namespace nappaw
