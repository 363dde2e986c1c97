/*
 * Holds the built-in price list and the rules that turn an item ID into a kind, shelf, name,
 * picture or price, and reads and writes catalog rows as JSON. The ID's prefix carries most of the
 * meaning: JSON reading fills a missing kind or platform from it, and the shelf is inferred from
 * it too. The built-in rows also serve as the price fallback when a given catalog has no usable
 * price. The tables are constant, and the lookups change nothing.
 */
#include "fish/wire/FishCatalogItem.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/Text.hpp"
#include "fish/wire/StrictJson.hpp"

namespace nappaw {

using nlohmann::json;
using namespace wirejson;

namespace {

// Must equal the number of character rows at the front of makeDefaultCatalog. defaultCharacters
// and defaultFurniture cut the list here, so the 15 rows split into 2 and 13.
constexpr std::size_t kDefaultCharacterCount = 2;

// The name stays unset, so to_json writes no "name" for these rows; displayName finds their names
// by ID.
FishCatalogItem builtInRow(std::string id, std::string kind, std::int64_t price, bool available, std::string platform) {
    return FishCatalogItem{std::move(id), std::move(kind), price, available, std::move(platform), std::nullopt};
}

// Order matters: the characters come first, because the list is later split by position and not by
// kind.
std::vector<FishCatalogItem> makeDefaultCatalog() {
    std::vector<FishCatalogItem> rows;
    rows.push_back(builtInRow("char.zodu", "character", 300, false, "all"));
    rows.push_back(builtInRow("char.11", "character", 300, false, "all"));
    for (const char* id : {"furn.mac.box", "furn.mac.scratcher", "furn.mac.yarn", "furn.mac.bowl", "furn.mac.blanket"})
        rows.push_back(builtInRow(id, "furniture", 30, true, "mac"));
    for (const char* id : {"furn.mac.wand1", "furn.mac.wand2", "furn.mac.wand4", "furn.mac.mat1", "furn.mac.mat3"})
        rows.push_back(builtInRow(id, "furniture", 45, true, "mac"));
    for (const char* id : {"furn.mac.tree2", "furn.mac.tree3", "furn.mac.tree4"})
        rows.push_back(builtInRow(id, "furniture", 60, true, "mac"));
    return rows;
}

struct LocalizedName {
    std::string_view id;
    std::string_view name;
    std::string_view comment;
};

// The same keys and comments as the furniture catalog's style names, so one translation
// serves both.
constexpr std::array<LocalizedName, 13> kFurnitureNames{{
    {"furn.mac.box", "纸箱", "桌面摆件名称：纸箱"},
    {"furn.mac.scratcher", "猫抓板", "桌面摆件名称：猫抓板"},
    {"furn.mac.yarn", "毛线球", "桌面摆件名称：毛线球"},
    {"furn.mac.bowl", "食碗", "桌面摆件名称：食碗"},
    {"furn.mac.blanket", "毛毯", "桌面摆件名称：毛毯"},
    {"furn.mac.wand1", "羽毛", "逗猫棒款式名称：羽毛"},
    {"furn.mac.wand2", "毛毡小鱼", "逗猫棒款式名称：毛毡小鱼"},
    {"furn.mac.wand4", "毛毡老鼠", "逗猫棒款式名称：毛毡老鼠"},
    {"furn.mac.mat1", "毛毡球垫", "猫窝款式名称：毛毡球垫"},
    {"furn.mac.mat3", "编织篮", "猫窝款式名称：编织篮"},
    {"furn.mac.tree2", "原木小树", "猫爬架款式名称：原木小树"},
    {"furn.mac.tree3", "纸箱塔", "猫爬架款式名称：纸箱塔"},
    {"furn.mac.tree4", "矮剑麻", "猫爬架款式名称：矮剑麻"},
}};

// Keyed by the full ID, so short forms must be made canonical before the lookup. Besides the 13
// pieces of built-in furniture it covers tree1, wand3 and mat2, the starter items, which have no
// row in the default catalog.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kPropImages{{
    {"furn.mac.tree1", "MacPropTree1"},
    {"furn.mac.tree2", "MacPropTree2"},
    {"furn.mac.tree3", "MacPropTree3"},
    {"furn.mac.tree4", "MacPropTree4"},
    {"furn.mac.mat1", "MacPropMat1"},
    {"furn.mac.mat2", "MacPropMat2"},
    {"furn.mac.mat3", "MacPropMat3"},
    {"furn.mac.wand1", "MacPropWand1"},
    {"furn.mac.wand2", "MacPropWand2"},
    {"furn.mac.wand3", "MacPropWand3"},
    {"furn.mac.wand4", "MacPropWand4"},
    {"furn.mac.box", "MacPropBox"},
    {"furn.mac.scratcher", "MacPropScratcher"},
    {"furn.mac.yarn", "MacPropYarn"},
    {"furn.mac.bowl", "MacPropBowl"},
    {"furn.mac.blanket", "MacPropBlanket"},
}};

constexpr std::string_view kFurniturePrefix = "furn.mac.";

}  // namespace

// Built on the first call and kept until the program ends, so the spans handed out by the two
// functions below stay valid.
const std::vector<FishCatalogItem>& FishCatalogItem::defaultCatalog() {
    static const std::vector<FishCatalogItem> rows = makeDefaultCatalog();
    return rows;
}

std::span<const FishCatalogItem> FishCatalogItem::defaultCharacters() {
    return std::span(defaultCatalog()).first(kDefaultCharacterCount);
}

std::span<const FishCatalogItem> FishCatalogItem::defaultFurniture() {
    return std::span(defaultCatalog()).subspan(kDefaultCharacterCount);
}

// Each starter item is listed in its short and its full form, because isStarterItem compares the
// ID as given. The transparent std::less<> lets it search with a string_view without building a
// string.
const std::set<std::string, std::less<>>& FishCatalogItem::starterItemIDs() {
    static const std::set<std::string, std::less<>> ids{"tree1",          "wand3",          "mat2",
                                                        "furn.mac.tree1", "furn.mac.wand3", "furn.mac.mat2"};
    return ids;
}

bool FishCatalogItem::isStarterItem(std::string_view itemID) {
    return itemID.starts_with("default.") || starterItemIDs().contains(itemID);
}

std::optional<std::string> FishCatalogItem::characterItemID(std::string_view skinOrItemID) {
    if (skinOrItemID == "builtin.zodu" || skinOrItemID == "zodu" || skinOrItemID == "char.zodu") return "char.zodu";
    if (skinOrItemID == "builtin.11" || skinOrItemID == "11" || skinOrItemID == "char.11") return "char.11";
    return std::nullopt;
}

// Adds the prefix only when none of the three known ones is there: "tree2" becomes
// "furn.mac.tree2", while "extra.x" stays as it is. Character IDs aren't recognized here, so pass
// only furniture.
std::string FishCatalogItem::canonicalFurnitureItemID(std::string_view propOrItemID) {
    if (propOrItemID.starts_with(kFurniturePrefix) || propOrItemID.starts_with("default.") ||
        propOrItemID.starts_with("extra."))
        return std::string(propOrItemID);
    return std::string(kFurniturePrefix) + std::string(propOrItemID);
}

// The prefix is cut first so that "mat1" and "furn.mac.mat1" both give bed. Trees, wands and beds
// match by their beginning, accessories only by the whole word, so "box2" falls through to prop,
// as does an ID starting with "default.".
FishShelfKind FishCatalogItem::inferredKind(std::string_view itemID) {
    if (itemID.starts_with("char.")) return FishShelfKind::companion;
    std::string_view rest = itemID;
    if (rest.starts_with(kFurniturePrefix)) rest.remove_prefix(kFurniturePrefix.size());
    if (rest.starts_with("tree")) return FishShelfKind::tree;
    if (rest.starts_with("wand")) return FishShelfKind::wand;
    if (rest.starts_with("mat")) return FishShelfKind::bed;
    if (rest == "box" || rest == "scratcher" || rest == "yarn" || rest == "bowl" || rest == "blanket")
        return FishShelfKind::accessory;
    return FishShelfKind::prop;
}

std::string FishCatalogItem::shelfTitle(FishShelfKind shelf) {
    switch (shelf) {
        case FishShelfKind::companion: return localized("伙伴", "伙伴分区标题");
        case FishShelfKind::accessory: return localized("电脑摆件", "货架分类：电脑摆件");
        case FishShelfKind::wand: return localized("电脑逗猫棒", "货架分类：电脑逗猫棒");
        case FishShelfKind::bed: return localized("电脑猫窝", "货架分类：电脑猫窝");
        case FishShelfKind::tree: return localized("电脑猫爬架", "货架分类：电脑猫爬架");
        case FishShelfKind::prop: return localized("道具", "货架分类：道具");
    }
    // Reached only by a value outside the cases above.
    return {};
}

std::string FishCatalogItem::shelfTitle(const FishCatalogItem& item) { return shelfTitle(inferredKind(item.id)); }

// Compares the full ID without making it canonical, so "tree2" comes back unchanged while
// "furn.mac.tree2" gets its localized name. An unknown ID is its own name.
std::string FishCatalogItem::displayName(std::string_view itemID) {
    if (itemID == "char.zodu") return "Zodu";
    if (itemID == "char.11") return "11";
    for (const auto& entry : kFurnitureNames)
        if (entry.id == itemID) return localized(entry.name, entry.comment);
    return std::string(itemID);
}

// Accepts short and full IDs alike. A character ID gets the furniture prefix, matches no row and
// gives nullopt.
std::optional<std::string> FishCatalogItem::propImageName(std::string_view itemID) {
    const std::string canonical = canonicalFurnitureItemID(itemID);
    for (const auto& [id, image] : kPropImages)
        if (id == canonical) return std::string(image);
    return std::nullopt;
}

// A listed price counts only when it is above zero. With "furn.mac.box" listed at 25 the result is
// 25; listed at 0 or not listed, it is the built-in 30. Only the first row with the ID is looked
// at, and availability plays no part. An ID without a positive price in either list gives nullopt.
std::optional<std::int64_t> FishCatalogItem::effectivePrice(std::string_view itemID,
                                                            std::span<const FishCatalogItem> catalog) {
    const auto listed = std::ranges::find(catalog, itemID, &FishCatalogItem::id);
    if (listed != catalog.end() && listed->price > 0) return listed->price;
    const auto& builtIn = defaultCatalog();
    const auto row = std::ranges::find(builtIn, itemID, &FishCatalogItem::id);
    if (row != builtIn.end() && row->price >= 1) return row->price;
    return std::nullopt;
}

// Unset optional members are left out, not written as null. Reading such a row back fills in a
// platform, so an unset one doesn't survive the round trip.
void to_json(json& j, const FishCatalogItem& v) {
    j = json::object();
    j["id"] = v.id;
    j["kind"] = v.kind;
    j["price"] = v.price;
    j["available"] = v.available;
    if (v.platform) j["platform"] = *v.platform;
    if (v.name) j["name"] = *v.name;
}

// Accepts two spellings for some members: "id" wins over "item", "price" over "cost" and
// "platform" over "platforms". For example, {"item": "furn.mac.box", "cost": 30} becomes an
// available furniture row priced 30 for "mac".
void from_json(const json& j, FishCatalogItem& v) {
    requireObject(j, "catalog item");
    // Every member is read (so a wrong type anywhere fails the item) before defaults apply.
    const auto id = optionalString(j, "id");
    const auto item = optionalString(j, "item");
    const auto kind = optionalString(j, "kind");
    const auto price = optionalInt(j, "price");
    const auto cost = optionalInt(j, "cost");
    const auto available = optionalBool(j, "available");
    const auto platform = optionalString(j, "platform");
    std::optional<std::vector<std::string>> platforms;
    if (const auto* list = member(j, "platforms")) platforms = asStringList(*list, "platforms");
    const auto name = optionalString(j, "name");

    FishCatalogItem out;
    // Set before kind and platform, whose defaults look at its prefix.
    out.id = id ? *id : item.value_or("");
    out.kind = kind ? *kind : (out.id.starts_with("char.") ? "character" : "furniture");
    out.price = price ? *price : cost.value_or(0);
    out.available = available.value_or(true);
    if (platform) {
        out.platform = *platform;
    } else if (platforms && !platforms->empty()) {
        // Only a list holding just "mac" stays "mac"; two entries, or a single other one, become
        // "all". An empty list counts as absent and leaves the choice to the ID's prefix.
        out.platform = (platforms->size() == 1 && platforms->front() == "mac") ? "mac" : "all";
    } else {
        out.platform = out.id.starts_with(kFurniturePrefix) ? "mac" : "all";
    }
    out.name = name;
    // Assigned last, so an item that fails to read leaves v as it was.
    v = std::move(out);
}

}  // namespace nappaw
