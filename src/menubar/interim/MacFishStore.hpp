#pragma once
// The fish wallet as the tray reads it. The wallet itself (its sync with the server, the
// catalog and the day's awards) comes with the fish economy; until then this minimal store
// holds an empty wallet: balance 0, nothing awarded of a cap of 0, not paused, no catalog.
// Main actor only. The app makes one and passes it by reference.
#include <cstdint>
#include <vector>

#include "base/Published.hpp"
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
    // The items fish can redeem and the festival events running now.
    const Published<std::vector<FishCatalogItem>>& catalog() const { return catalog_; }
    const Published<std::vector<FishEventProgress>>& events() const { return events_; }

    // Bumped before any of the fields above changes (observers rebuild on a later turn).
    const Published<std::uint64_t>& willChange() const { return willChange_; }

    // Works once per process; the empty wallet has nothing to start.
    void start() {}

private:
    Published<std::int64_t> displayBalance_{0};
    Published<std::int64_t> todayAwarded_{0};
    Published<std::int64_t> todayCap_{0};
    Published<bool> isPaused_{false};
    Published<std::vector<FishCatalogItem>> catalog_;
    Published<std::vector<FishEventProgress>> events_;
    Published<std::uint64_t> willChange_{0};
};

}  // namespace nappaw
