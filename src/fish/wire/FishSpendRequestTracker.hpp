#pragma once
// The request ids of spends in flight, one per item: a retry of the same item at the same
// price after the request never reached the server sends the same id again, so the server
// can recognise the repeat. Memory only; the fish store owns one and touches it on the
// main actor.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "fish/wire/FishSpendOutcome.hpp"

namespace nappaw {

class FishSpendRequestTracker {
public:
    struct Pending {
        std::int64_t expect = 0;
        std::string requestId;
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    using IdMaker = std::function<std::string()>;

    // New ids are random upper-case UUIDs (newFishID).
    FishSpendRequestTracker();
    // New ids come from `makeId` (tests script them).
    explicit FishSpendRequestTracker(IdMaker makeId);

    // The id for a spend of the item at the expected price: the pending one when the
    // price is the same, else a new one that replaces the item's entry.
    std::string requestId(std::string_view item, std::int64_t expect);
    // Forgets the item's id, except after `offline`, which the next try repeats.
    void finish(std::string_view item, const FishSpendOutcome& outcome);

    const std::map<std::string, Pending, std::less<>>& pendingByItem() const { return pendingByItem_; }

private:
    IdMaker makeId_;
    std::map<std::string, Pending, std::less<>> pendingByItem_;
};

}  // namespace nappaw
