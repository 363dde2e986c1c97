#include "props/MacPropSelection.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"

namespace nappaw {

namespace {
std::optional<std::string> nonEmptyString(const Defaults& defaults, std::string_view key) {
    auto text = defaults.string(key);
    if (!text || text->empty()) return std::nullopt;
    return text;
}
}  // namespace

MacPropSelection MacPropSelection::load(const Defaults& defaults) {
    MacPropSelection selection;
    if (auto tree = nonEmptyString(defaults, kTreeKey)) selection.treeID = *tree;
    if (auto wand = nonEmptyString(defaults, kWandKey)) selection.wandID = *wand;
    if (auto mat = nonEmptyString(defaults, kMatKey)) {
        selection.matID = *mat == kNoMat ? std::nullopt : std::optional<std::string>(*mat);
    }
    if (const auto stored = defaults.value(kAccessoriesKey); stored && stored->is_array()) {
        for (const auto& item : *stored) {
            if (selection.accessoryIDs.size() >= kMaxAccessories) break;
            if (item.is_string() && !item.get_ref<const std::string&>().empty()) {
                selection.accessoryIDs.push_back(item.get<std::string>());
            }
        }
    }
    if (const auto x = defaults.number(kMatXKey); x && std::isfinite(*x)) selection.matX = *x;
    return selection;
}

void MacPropSelection::save(Defaults& defaults) const {
    defaults.setString(kTreeKey, treeID);
    defaults.setString(kWandKey, wandID);
    defaults.setString(kMatKey, matID ? std::string_view(*matID) : kNoMat);
    defaults.set(kAccessoriesKey, nlohmann::json(accessoryIDs));
    defaults.setNumber(kMatXKey, matX);
}

}  // namespace nappaw
