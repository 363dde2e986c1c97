#pragma once
// The user's chosen furniture. This first cut keeps the ids and the mat's place as stored;
// the prop catalog (which ids exist), accessory positions and their clamps come with the
// props issue.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nappaw {

class Defaults;

struct MacPropSelection {
    static constexpr std::string_view kTreeKey = "mac.props.tree.v1";
    static constexpr std::string_view kWandKey = "mac.props.wand.v1";
    static constexpr std::string_view kMatKey = "mac.props.mat.v1";
    static constexpr std::string_view kAccessoriesKey = "mac.props.accessories.v1";
    static constexpr std::string_view kMatXKey = "mac.props.matX.v1";
    // Stored in place of an absent mat.
    static constexpr std::string_view kNoMat = "none";
    // Accessory ids kept from the store; the rest of a longer list is dropped.
    static constexpr std::size_t kMaxAccessories = 16;

    std::string treeID = "tree1";
    std::string wandID = "wand3";
    std::optional<std::string> matID = "mat2";
    std::vector<std::string> accessoryIDs;
    double matX = 0.58;

    static MacPropSelection defaultSelection() { return {}; }
    // Missing keys and values of another type read as the built-in selection's.
    static MacPropSelection load(const Defaults& defaults);
    void save(Defaults& defaults) const;

    friend bool operator==(const MacPropSelection&, const MacPropSelection&) = default;
};

}  // namespace nappaw
