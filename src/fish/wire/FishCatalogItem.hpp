#pragma once
// One redeemable item of the fish catalog, and everything known about items by their ids
// alone: the built-in catalog, the starter pieces, the id families and their shelves,
// names, pictures and prices. Pure values; the constants are built once and read-only.
//
// Item-id families: "char.<character>", "furn.mac.<prop id>", starter furniture
// ("default.<anything>" or one of starterItemIDs()) and "extra.<anything>", which every
// mapping leaves as it is.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

// The shelf an item sits on, in the shelves' order.
enum class FishShelfKind : std::uint8_t { companion, accessory, wand, bed, tree, prop };

struct FishCatalogItem {
    std::string id;
    std::string kind;  // "character" or "furniture"; any other text the server sends is kept
    std::int64_t price = 0;  // 0 or less: no price known (see effectivePrice)
    bool available = true;
    std::optional<std::string> platform;  // "mac": this desktop only; "all": every device
    std::optional<std::string> name;      // the server's display name

    friend bool operator==(const FishCatalogItem&, const FishCatalogItem&) = default;

    // The 15 built-in rows: the two characters, then the thirteen furniture pieces.
    static const std::vector<FishCatalogItem>& defaultCatalog();
    static std::span<const FishCatalogItem> defaultCharacters();
    static std::span<const FishCatalogItem> defaultFurniture();

    // The cat tree, wand and bed every user has from the start, bare and prefixed.
    static const std::set<std::string, std::less<>>& starterItemIDs();
    // Owned without redeeming: begins with "default." or is a starter id.
    static bool isStarterItem(std::string_view itemID);

    // The character item of a built-in skin id or character item id ("zodu",
    // "builtin.zodu", "char.zodu" give "char.zodu"); none for anything else. Exact match.
    static std::optional<std::string> characterItemID(std::string_view skinOrItemID);
    // The furniture item of a prop id ("tree2" gives "furn.mac.tree2"); ids that begin with
    // "furn.mac.", "default." or "extra." are returned as they are.
    static std::string canonicalFurnitureItemID(std::string_view propOrItemID);
    // The shelf of an item id.
    static FishShelfKind inferredKind(std::string_view itemID);
    // The localized title of a shelf, and of the shelf an item sits on.
    static std::string shelfTitle(FishShelfKind shelf);
    static std::string shelfTitle(const FishCatalogItem& item);
    // The item's name for people, by exact id (no canonicalizing); an unknown id is its
    // own name. The server's `name` is not consulted here.
    static std::string displayName(std::string_view itemID);
    // The bundle image of a furniture item (prop ids accepted); none for anything else.
    static std::optional<std::string> propImageName(std::string_view itemID);
    // The price to show and expect: the catalog's when above 0, else the built-in row's,
    // else none.
    static std::optional<std::int64_t> effectivePrice(std::string_view itemID,
                                                      std::span<const FishCatalogItem> catalog);
};

// Writes "id", "kind", "price", "available", and "platform" and "name" when present.
void to_json(nlohmann::json& j, const FishCatalogItem& v);
// Reads one item from the list form: "id" or "item", "kind", "price" or "cost",
// "available", "platform" or "platforms", "name"; every member optional, a wrong type fails.
void from_json(const nlohmann::json& j, FishCatalogItem& v);

}  // namespace nappaw
