#include "fish/wire/FishSpendRequestTracker.hpp"

#include <utility>

namespace nappaw {

FishSpendRequestTracker::FishSpendRequestTracker() : makeId_(newFishID) {}

FishSpendRequestTracker::FishSpendRequestTracker(IdMaker makeId)
    : makeId_(makeId ? std::move(makeId) : IdMaker(newFishID)) {}

std::string FishSpendRequestTracker::requestId(std::string_view item, std::int64_t expect) {
    if (const auto found = pendingByItem_.find(item); found != pendingByItem_.end() && found->second.expect == expect)
        return found->second.requestId;
    // A new price is a new request: the server must not take it for the old one.
    std::string fresh = makeId_();
    pendingByItem_.insert_or_assign(std::string(item), Pending{expect, fresh});
    return fresh;
}

void FishSpendRequestTracker::finish(std::string_view item, const FishSpendOutcome& outcome) {
    switch (outcome.kind) {
        case FishSpendOutcome::Case::offline:
            // The request may not have arrived; the next try repeats it with the same id.
            return;
        case FishSpendOutcome::Case::succeeded:
        case FishSpendOutcome::Case::priceChanged:
        case FishSpendOutcome::Case::failed:
        case FishSpendOutcome::Case::alreadyOwned:
        case FishSpendOutcome::Case::insufficient:
        case FishSpendOutcome::Case::paused:
        case FishSpendOutcome::Case::unavailable:
            if (const auto found = pendingByItem_.find(item); found != pendingByItem_.end()) pendingByItem_.erase(found);
            return;
    }
}

}  // namespace nappaw
