/*
 * Mirrors the set of owned item ids between the defaults and a published value, loaded once at
 * construction and changed only through replace.
 */
#include "fish/FishOwnedItems.hpp"

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"

namespace nappaw {

namespace {

FishOwnedItems::IDs readIDs(const Defaults& defaults) {
    FishOwnedItems::IDs ids;
    const auto stored = defaults.value(FishOwnedItems::kDefaultsKey);
    if (!stored || !stored->is_array()) return ids;
    for (const auto& element : *stored) {
        // Drops the ids gathered so far as well: a text followed by a number reads as empty.
        if (!element.is_string()) return {};
        ids.insert(element.get<std::string>());
    }
    return ids;
}

}  // namespace

FishOwnedItems::FishOwnedItems(Defaults& defaults) : defaults_(defaults), items_(readIDs(defaults)) {}

bool FishOwnedItems::replace(IDs ids) {
    if (ids == items_.value()) return false;
    nlohmann::json array = nlohmann::json::array();
    for (const auto& id : ids) array.push_back(id);
    defaults_.set(kDefaultsKey, array);
    // Comes last because it moves ids away, and so subscribers are told after the store is
    // written.
    items_.set(std::move(ids));
    return true;
}

}  // namespace nappaw
