#pragma once
// The catalog items the account owns, as the server last said (after a fetch, a spend or
// the account reset). Kept in the standard defaults so the shelves know what is owned
// before the first fetch of a run. Main actor only.
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "base/Published.hpp"

namespace nappaw {

class Defaults;

class FishOwnedItems {
public:
    using IDs = std::set<std::string, std::less<>>;
    static constexpr std::string_view kDefaultsKey = "mac.fish.owned.v1";

    // Reads the stored set (a value that is not a list of texts reads as empty).
    explicit FishOwnedItems(Defaults& defaults);

    const Published<IDs>& items() const { return items_; }
    bool contains(std::string_view itemID) const { return items_.value().contains(itemID); }
    // Stores and publishes the set when it differs; true when it did.
    bool replace(IDs ids);

private:
    Defaults& defaults_;
    Published<IDs> items_;
};

}  // namespace nappaw
