/*
 * Pins down the built-in fish shop catalog and the reading and writing of its rows. The early
 * tests fix the rows, the id rules, and the shelves, names and pictures derived from an id. The
 * later ones cover prices, which fall back to the built-in rows, then the JSON form of one item,
 * and finally the response's catalog member, which may be an object or a list. Ids tie it all
 * together: prefixes such as char. and furn.mac. decide the kind, platform and shelf when nothing
 * else does.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Text.hpp"
#include "fish/wire/FishCatalogItem.hpp"
#include "fish/wire/FishWire.hpp"
#include "fish/wire/StrictJson.hpp"

namespace nappaw {
namespace {

using nlohmann::json;

// The order is part of the contract: the two characters come first, then thirteen pieces of
// furniture. The characters are listed as not available and for all platforms, the furniture as
// available and for mac.
TEST(FishCatalogItem, DefaultCatalogIsTheFifteenBuiltInRowsInOrder) {
    const auto& rows = FishCatalogItem::defaultCatalog();
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0], (FishCatalogItem{"char.zodu", "character", 300, false, "all", std::nullopt}));
    EXPECT_EQ(rows[1], (FishCatalogItem{"char.11", "character", 300, false, "all", std::nullopt}));
    const std::vector<std::pair<std::string, std::int64_t>> furniture{
        {"furn.mac.box", 30},   {"furn.mac.scratcher", 30}, {"furn.mac.yarn", 30},  {"furn.mac.bowl", 30},
        {"furn.mac.blanket", 30}, {"furn.mac.wand1", 45},   {"furn.mac.wand2", 45}, {"furn.mac.wand4", 45},
        {"furn.mac.mat1", 45},  {"furn.mac.mat3", 45},      {"furn.mac.tree2", 60}, {"furn.mac.tree3", 60},
        {"furn.mac.tree4", 60}};
    // Stops here on a size mismatch, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(FishCatalogItem::defaultFurniture().size(), furniture.size());
    for (std::size_t i = 0; i < furniture.size(); ++i) {
        EXPECT_EQ(FishCatalogItem::defaultFurniture()[i],
                  (FishCatalogItem{furniture[i].first, "furniture", furniture[i].second, true, "mac", std::nullopt}));
        // Nothing in the built-in furniture may also be a starter piece, which is why tree1, wand3
        // and mat2 are missing from the table above.
        EXPECT_FALSE(FishCatalogItem::isStarterItem(furniture[i].first));
    }
    EXPECT_EQ(FishCatalogItem::defaultCharacters().size(), 2u);
    // Compares addresses, not contents: each call must return the same object.
    EXPECT_EQ(&FishCatalogItem::defaultCatalog(), &rows);  // built once
}

TEST(FishCatalogItem, StarterPiecesCountAsOwned) {
    EXPECT_EQ(FishCatalogItem::starterItemIDs().size(), 6u);
    // The first six are the starter ids in short and full form. default.x is not among them and
    // counts through its default. prefix alone.
    for (const char* id : {"tree1", "wand3", "mat2", "furn.mac.tree1", "furn.mac.wand3", "furn.mac.mat2", "default.x"})
        EXPECT_TRUE(FishCatalogItem::isStarterItem(id)) << id;
    // Matching is exact and case-sensitive: Default.x fails on its capital, and extra.tree1 does
    // not count though it ends in a starter name.
    for (const char* id : {"tree2", "furn.mac.mat1", "extra.tree1", "Default.x", ""})
        EXPECT_FALSE(FishCatalogItem::isStarterItem(id)) << id;
}

TEST(FishCatalogItem, IdMappings) {
    // Three spellings of each character lead to one item id. Nothing is trimmed or lowercased, so
    // " zodu" and "Zodu" give none, and neither does an unknown character such as char.12.
    const std::vector<std::pair<std::string, std::optional<std::string>>> characters{
        {"builtin.zodu", "char.zodu"}, {"zodu", "char.zodu"}, {"char.zodu", "char.zodu"}, {"builtin.11", "char.11"},
        {"11", "char.11"},            {"char.11", "char.11"}, {"Zodu", std::nullopt},    {" zodu", std::nullopt},
        {"char.12", std::nullopt},    {"", std::nullopt}};
    for (const auto& [skin, item] : characters) EXPECT_EQ(FishCatalogItem::characterItemID(skin), item) << skin;

    // Adds furn.mac. unless the id already starts with it or with default. or extra. The result is
    // not checked against the catalog, so an empty name yields the bare prefix.
    const std::vector<std::pair<std::string, std::string>> furniture{
        {"scratcher", "furn.mac.scratcher"}, {"tree2", "furn.mac.tree2"},   {"furn.mac.box", "furn.mac.box"},
        {"default.tree", "default.tree"},    {"extra.hat", "extra.hat"},    {"", "furn.mac."}};
    for (const auto& [prop, item] : furniture) EXPECT_EQ(FishCatalogItem::canonicalFurnitureItemID(prop), item) << prop;
}

TEST(FishCatalogItem, ShelvesFromTheIdAlone) {
    // Beds, trees and wands go by how the name begins, so the unlisted mat9 is still a bed.
    // Accessories need the exact name: box is one, boxes is not. Ids under default. or extra. are
    // props whatever follows, even default.tree1 and extra.wand.
    const std::vector<std::pair<std::string, FishShelfKind>> cases{
        {"char.zodu", FishShelfKind::companion}, {"char.anything", FishShelfKind::companion},
        {"furn.mac.mat2", FishShelfKind::bed},   {"mat9", FishShelfKind::bed},
        {"furn.mac.tree3", FishShelfKind::tree}, {"furn.mac.wand1", FishShelfKind::wand},
        {"furn.mac.box", FishShelfKind::accessory}, {"blanket", FishShelfKind::accessory},
        {"furn.mac.boxes", FishShelfKind::prop}, {"furn.mac.catgrass", FishShelfKind::prop},
        {"default.tree1", FishShelfKind::prop},  {"extra.wand", FishShelfKind::prop}};
    for (const auto& [id, shelf] : cases) EXPECT_EQ(FishCatalogItem::inferredKind(id), shelf) << id;

    EXPECT_EQ(FishCatalogItem::shelfTitle(FishShelfKind::companion), "伙伴");
    EXPECT_EQ(FishCatalogItem::shelfTitle(FishShelfKind::accessory), "电脑摆件");
    EXPECT_EQ(FishCatalogItem::shelfTitle(FishShelfKind::wand), "电脑逗猫棒");
    EXPECT_EQ(FishCatalogItem::shelfTitle(FishShelfKind::bed), "电脑猫窝");
    EXPECT_EQ(FishCatalogItem::shelfTitle(FishShelfKind::tree), "电脑猫爬架");
    EXPECT_EQ(FishCatalogItem::shelfTitle(FishShelfKind::prop), "道具");
    // The title follows the shelf inferred from the id, not the row's own kind, which reads
    // furniture here.
    EXPECT_EQ(FishCatalogItem::shelfTitle(FishCatalogItem{"furn.mac.tree4", "furniture", 60, true, "mac", {}}),
              "电脑猫爬架");
}

TEST(FishCatalogItem, DisplayNamesAndPicturesByExactId) {
    EXPECT_EQ(FishCatalogItem::displayName("char.zodu"), "Zodu");
    EXPECT_EQ(FishCatalogItem::displayName("char.11"), "11");
    EXPECT_EQ(FishCatalogItem::displayName("furn.mac.box"), "纸箱");
    EXPECT_EQ(FishCatalogItem::displayName("furn.mac.tree4"), "矮剑麻");
    EXPECT_EQ(FishCatalogItem::displayName("tree2"), "tree2");  // not canonicalized
    EXPECT_EQ(FishCatalogItem::displayName("furn.mac.tree1"), "furn.mac.tree1");
    // An id without a name is returned unchanged, so a result that differs from the id proves that
    // each row for sale has a name.
    for (const auto& row : FishCatalogItem::defaultFurniture())
        EXPECT_NE(FishCatalogItem::displayName(row.id), row.id) << row.id;

    // Unlike displayName, the picture lookup accepts the short form of an id as well as the full
    // one.
    EXPECT_EQ(FishCatalogItem::propImageName("tree2"), "MacPropTree2");
    EXPECT_EQ(FishCatalogItem::propImageName("furn.mac.mat2"), "MacPropMat2");  // starter pieces too
    EXPECT_EQ(FishCatalogItem::propImageName("wand3"), "MacPropWand3");
    EXPECT_EQ(FishCatalogItem::propImageName("furn.mac.scratcher"), "MacPropScratcher");
    // Ids that merely look like furniture, such as furn.mac.tree5, get no picture name rather than
    // one made up from the pattern.
    for (const char* none : {"char.zodu", "default.tree1", "extra.box", "furn.mac.tree5", "furn.mac.catgrass"})
        EXPECT_EQ(FishCatalogItem::propImageName(none), std::nullopt) << none;
    for (const auto& row : FishCatalogItem::defaultFurniture())
        EXPECT_TRUE(FishCatalogItem::propImageName(row.id).has_value()) << row.id;
}

TEST(FishCatalogItem, NamesGoThroughTheTextCatalogWithTheirComments) {
    std::vector<std::string> comments;
    installLocalizationCatalog([&](std::string_view text, std::string_view comment) -> std::string {
        comments.emplace_back(comment);
        // An empty answer means no translation, and the caller then keeps the source text, as the
        // bed shelf's title shows below.
        return text == "纸箱" ? "Box" : "";
    });
    EXPECT_EQ(FishCatalogItem::displayName("furn.mac.box"), "Box");
    EXPECT_EQ(FishCatalogItem::displayName("char.zodu"), "Zodu");  // characters are not translated
    EXPECT_EQ(FishCatalogItem::shelfTitle(FishShelfKind::bed), "电脑猫窝");
    // The installed function holds a reference to the local comments vector, so it has to be
    // removed before this test ends or later lookups would write to a dead object.
    installLocalizationCatalog({});
    // Exactly two entries also proves that the character's name was never passed to the catalog.
    EXPECT_EQ(comments, (std::vector<std::string>{"桌面摆件名称：纸箱", "货架分类：电脑猫窝"}));
}

TEST(FishCatalogItem, EffectivePriceFallsBackToTheBuiltInRow) {
    // A listed price counts only when it is above zero. Tree2 at 0 and yarn at -5 fall back to the
    // built-in 60 and 30, while box keeps its first listing of 12 and ignores the later 99.
    const std::vector<FishCatalogItem> catalog{{"furn.mac.tree2", "furniture", 0, true, "mac", {}},
                                               {"furn.mac.box", "furniture", 12, true, "mac", {}},
                                               {"furn.mac.box", "furniture", 99, true, "mac", {}},
                                               {"furn.mac.yarn", "furniture", -5, true, "mac", {}},
                                               {"extra.hat", "furniture", 0, true, "all", {}}};
    EXPECT_EQ(FishCatalogItem::effectivePrice("furn.mac.tree2", catalog), 60);
    EXPECT_EQ(FishCatalogItem::effectivePrice("furn.mac.box", catalog), 12);  // the first listing
    EXPECT_EQ(FishCatalogItem::effectivePrice("furn.mac.yarn", catalog), 30);
    // With neither a positive listed price nor a built-in row there is no price at all, which is
    // distinct from a price of zero.
    EXPECT_EQ(FishCatalogItem::effectivePrice("extra.hat", catalog), std::nullopt);
    EXPECT_EQ(FishCatalogItem::effectivePrice("furn.mac.tree1", {}), std::nullopt);
    // An empty catalog is enough for built-in ids.
    EXPECT_EQ(FishCatalogItem::effectivePrice("char.zodu", {}), 300);
}

TEST(FishCatalogItem, ReadingOneItem) {
    // An empty expected value means the whole item must be refused, not read with defaults.
    struct Case {
        const char* text;
        std::optional<FishCatalogItem> expected;
    };
    // Where two keys mean the same, id wins over item, price over cost, and platform over
    // platforms; a null id counts as missing. A platforms list of just mac gives mac, and one with
    // mac and iphone gives all. With an empty list or no platform, furn.mac. ids get mac and the
    // others here get all. The name is kept exactly as sent, markup included.
    const std::vector<Case> cases{
        {R"({})", FishCatalogItem{"", "furniture", 0, true, "all", {}}},
        {R"({"item":"char.11"})", FishCatalogItem{"char.11", "character", 0, true, "all", {}}},
        {R"({"id":"a","item":"b"})", FishCatalogItem{"a", "furniture", 0, true, "all", {}}},
        {R"({"id":null,"item":"furn.mac.box"})", FishCatalogItem{"furn.mac.box", "furniture", 0, true, "mac", {}}},
        {R"({"id":"x","platforms":["mac"]})", FishCatalogItem{"x", "furniture", 0, true, "mac", {}}},
        {R"({"id":"x","platforms":["mac","iphone"]})", FishCatalogItem{"x", "furniture", 0, true, "all", {}}},
        {R"({"id":"furn.mac.box","platforms":[]})", FishCatalogItem{"furn.mac.box", "furniture", 0, true, "mac", {}}},
        {R"({"id":"char.11","platforms":[]})", FishCatalogItem{"char.11", "character", 0, true, "all", {}}},
        {R"({"id":"x","platform":"all","platforms":["mac"]})", FishCatalogItem{"x", "furniture", 0, true, "all", {}}},
        {R"({"id":"x","cost":45})", FishCatalogItem{"x", "furniture", 45, true, "all", {}}},
        {R"({"id":"x","cost":45,"price":30})", FishCatalogItem{"x", "furniture", 30, true, "all", {}}},
        {R"({"id":"x","kind":"sticker","available":false,"name":"<b>x</b>"})",
         FishCatalogItem{"x", "sticker", 0, false, "all", "<b>x</b>"}},
        {R"({"id":"x","price":"30"})", std::nullopt},
        {R"({"id":"x","price":30,"cost":"45"})", std::nullopt},  // a wrong type fails whatever wins
        {R"({"id":"x","platforms":["mac",1]})", std::nullopt},
        {R"({"id":"x","platforms":"mac"})", std::nullopt},
        {R"({"id":7})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeJson<FishCatalogItem>(c.text);
        if (c.expected) {
            // Ends the test on a refused item, since the next line dereferences the result.
            ASSERT_TRUE(decoded.has_value()) << c.text;
            EXPECT_EQ(*decoded, *c.expected) << c.text;
        } else {
            EXPECT_FALSE(decoded.has_value()) << c.text;
        }
    }
}

TEST(FishCatalogItem, WritingLeavesOutWhatIsNoneAndReadsBackEqual) {
    // This row is written but not read back: with no platform given, reading a furn.mac. id fills
    // in mac, so it would not come back equal.
    const FishCatalogItem bare{"furn.mac.box", "furniture", 30, true, std::nullopt, std::nullopt};
    const json written = bare;
    // Fields without a value are left out altogether rather than written as null.
    EXPECT_EQ(written, json::parse(R"({"id":"furn.mac.box","kind":"furniture","price":30,"available":true})"));
    for (const auto& row : FishCatalogItem::defaultCatalog())
        EXPECT_EQ(decodeJsonValue<FishCatalogItem>(json(row)).value(), row) << row.id;
    // The built-in rows have no name, so this one covers a round trip with a name and with
    // available set to false.
    const FishCatalogItem named{"extra.hat", "furniture", 5, false, "all", "帽子"};
    EXPECT_EQ(decodeJsonValue<FishCatalogItem>(json(named)).value(), named);
}

TEST(FishCatalogItem, CatalogMemberInBothForms) {
    // In the object form each key becomes the row's id. The JSON library keeps object keys sorted,
    // so char.11 comes out first although furn.mac.tree3 was written first. The cost alternative
    // still works here, giving extra.a a price of 4.
    const auto fromMap = FishStateResponse::catalogFrom(
        json::parse(R"({"furn.mac.tree3":{"price":60},"char.11":{},"extra.a":{"cost":4,"kind":"x","name":"n"}})"));
    ASSERT_EQ(fromMap.size(), 3u);
    EXPECT_EQ(fromMap[0], (FishCatalogItem{"char.11", "character", 0, true, "all", {}}));
    EXPECT_EQ(fromMap[1], (FishCatalogItem{"extra.a", "x", 4, true, "all", "n"}));
    EXPECT_EQ(fromMap[2], (FishCatalogItem{"furn.mac.tree3", "furniture", 60, true, "mac", {}}));
    // The object form has no "item" or "platforms" alternatives.
    const auto noAlternatives =
        FishStateResponse::catalogFrom(json::parse(R"({"furn.mac.box":{"item":"zzz","platforms":["iphone"]}})"));
    ASSERT_EQ(noAlternatives.size(), 1u);
    // The id stays the key and the item value zzz is ignored. The platform comes from the
    // furn.mac. prefix, since reading the iphone list would not have given mac.
    EXPECT_EQ(noAlternatives[0].id, "furn.mac.box");
    EXPECT_EQ(noAlternatives[0].platform, "mac");

    // The list keeps the order sent.
    const auto fromList = FishStateResponse::catalogFrom(json::parse(R"([{"id":"b"},{"id":"a"}])"));
    ASSERT_EQ(fromList.size(), 2u);
    // b stays ahead of a, so the list form is not sorted as the object form is.
    EXPECT_EQ(fromList[0].id, "b");

    // One bad entry, such as a price sent as text, empties the whole catalog instead of being
    // skipped. Empty and null input give the same empty result, so a caller cannot tell them from
    // a failure.
    for (const char* unreadable : {R"("nope")", R"(7)", R"({"a":{"price":"1"}})", R"({"a":[]})", R"([{"id":1}])",
                                   R"([])", R"({})", R"(null)"})
        EXPECT_TRUE(FishStateResponse::catalogFrom(json::parse(unreadable)).empty()) << unreadable;
}

}  // namespace
}  // namespace nappaw
