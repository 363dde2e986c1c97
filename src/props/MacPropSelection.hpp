#pragma once
// The user's chosen furniture (one tree, one wand, at most one mat, a few accessories) and
// where the mat and each accessory stand, with its keys in the standard defaults.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "props/MacPropPosition2D.hpp"

namespace nappaw {

class Defaults;
class MacPropCatalog;

struct MacPropSelection {
    static constexpr std::string_view kTreeKey = "mac.props.tree.v1";
    static constexpr std::string_view kWandKey = "mac.props.wand.v1";
    static constexpr std::string_view kMatKey = "mac.props.mat.v1";
    static constexpr std::string_view kAccessoriesKey = "mac.props.accessories.v1";
    static constexpr std::string_view kMatXKey = "mac.props.matX.v1";
    static constexpr std::string_view kAccessoryXKey = "mac.props.accessoryX.v1";
    static constexpr std::string_view kMatPos2DKey = "mac.props.matPos2d.v1";
    static constexpr std::string_view kAccessoryPos2DKey = "mac.props.accessoryPos2d.v1";
    // Stored in place of an absent mat.
    static constexpr std::string_view kNoMat = "none";
    // At most this many accessories are out at a time: more crowd the floor around the tree.
    static constexpr std::size_t kAccessoryLimit = 2;
    // Stored X values are kept this far inside the canvas edges.
    static constexpr double kMinX = 0.06;
    static constexpr double kMaxX = 0.94;

    std::string treeID = "tree1";
    std::string wandID = "wand3";
    std::optional<std::string> matID = "mat2";
    std::vector<std::string> accessoryIDs;  // in the order they were added
    double matX = 0.58;
    // Both may hold ids not in accessoryIDs: a removed accessory keeps its place.
    std::map<std::string, double, std::less<>> accessoryX;
    std::optional<MacPropPosition2D> matPosition;  // none: on the floor at matX
    std::map<std::string, MacPropPosition2D, std::less<>> accessoryPositions;

    static MacPropSelection defaultSelection() { return {}; }

    // Never fails: unknown ids fall back or drop, bad values fall back, and one bad stored
    // accessory X or position drops only that accessory's entry.
    static MacPropSelection load(const Defaults& defaults, const MacPropCatalog& catalog,
                                 std::size_t limit = kAccessoryLimit);
    // All eight keys in one atomic write; a position that cannot be encoded (a number that
    // is not finite) removes its key instead.
    void save(Defaults& defaults) const;

    // Known accessory ids, each once, in order, at most limit of them.
    static std::vector<std::string> sanitizedAccessoryIDs(const std::vector<std::string>& ids,
                                                          const MacPropCatalog& catalog, std::size_t limit);
    // Removes a chosen accessory or appends a new one; none when the list is full (the caller
    // leaves the selection as it is). An unknown id gives the cleaned list back.
    static std::optional<std::vector<std::string>> togglingAccessory(const std::vector<std::string>& current,
                                                                     std::string_view id,
                                                                     const MacPropCatalog& catalog,
                                                                     std::size_t limit);

    // The cat-grass pot joins the accessories only once the white-lily story is over: its
    // ids count, and can be added, from this stored stage on.
    static constexpr std::int64_t kCatGrassClaimedStage = 4;
    static bool isCatGrassID(std::string_view id) { return id == "catgrass" || id == "furn.mac.catgrass"; }
    // Whether a placed id takes one of the places (the cat grass before its stage does not).
    static bool accessoryCounts(std::string_view id, std::int64_t lilyStage);
    static std::size_t countedAccessories(const std::vector<std::string>& ids, std::int64_t lilyStage);
    // The list after taking a placed id away (every copy) or putting a new one out behind
    // the ids that count; none when the add is refused (the cat grass before its stage, or
    // `limit` ids already counting). Either list is then cleaned as sanitizedAccessoryIDs.
    static std::optional<std::vector<std::string>> toggledAccessories(const std::vector<std::string>& current,
                                                                      std::string_view id,
                                                                      const MacPropCatalog& catalog,
                                                                      std::int64_t lilyStage, std::size_t limit);
    // Only the adding half: an id already placed leaves the list as it is.
    static std::optional<std::vector<std::string>> addedAccessories(const std::vector<std::string>& current,
                                                                    std::string_view id,
                                                                    const MacPropCatalog& catalog,
                                                                    std::int64_t lilyStage, std::size_t limit);

    // The accessory's normalized X: its saved position, else its stored X, else the
    // catalog's default.
    double accessoryXFor(std::string_view id, const MacPropCatalog& catalog) const;
    MacPropPosition2D resolvedMatPosition() const;
    MacPropPosition2D resolvedAccessoryPosition(std::string_view id, const MacPropCatalog& catalog) const;

    friend bool operator==(const MacPropSelection&, const MacPropSelection&) = default;
};

}  // namespace nappaw
