/*
 * Checks the rules that turn a stored furniture selection into the pieces in use, calling the
 * DenFurniture functions directly with no world or window behind them. A case gives a selection, a
 * catalog and a lily stage, and expects a style id, a fallback or nothing. The id "catgrass" runs
 * through the cases because it is held back until stage 4. Trees, beds and wands fall back to a
 * default when an id is refused or unknown, while accessories drop it. The last two tests cover
 * the festival side, where fish catalog items and events are filtered.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "den/sections/DenFurnitureInUse.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropDefinition.hpp"
#include "props/MacPropSelection.hpp"

namespace nappaw {
namespace {

// The built-in styles plus a cat tree whose id is the cat grass's, so the rule can be seen
// letting it through once the lily is claimed.
MacPropCatalog& catalogWithCatGrassTree() {
    // The function-local static is built on the first call and shared by later ones, so callers
    // get a reference to one long-lived catalog. The lambda supplies the extra definitions as a
    // vector.
    static MacPropCatalog catalog([] {
        MacPropDefinition grassTree;
        grassTree.id = "catgrass";
        grassTree.kind = MacPropKind::tree;
        grassTree.displayName = "猫草树";
        grassTree.asset = "MacPropCatGrassTree";
        grassTree.sizePt = {200, 300};
        return std::vector<MacPropDefinition>{grassTree};
    });
    return catalog;
}

MacPropCatalog& builtInCatalog() {
    static MacPropCatalog catalog;
    return catalog;
}

TEST(DenFurnitureLilyStage, StoredStageIsLimitedToTheStory) {
    MemoryDefaults defaults;
    // With nothing stored, the stage reads as 0, the same as at the start of the story.
    EXPECT_EQ(DenFurniture::storedLilyStage(defaults), 0);
    // Numbers are clamped to 0 through 4: 7 comes back as 4 and -3 as 0, while 2 and 4 pass
    // unchanged. The last case is the string "4", which reads as 0 and is not parsed into a
    // number.
    const std::pair<nlohmann::json, std::int64_t> cases[] = {{7, 4}, {-3, 0}, {2, 2}, {4, 4}, {"4", 0}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored.dump());
        defaults.set(DenFurniture::kLilyStageKey, stored);
        EXPECT_EQ(DenFurniture::storedLilyStage(defaults), expected);
    }
}

struct TreeCase {
    const char* treeID;
    std::int64_t stage;
    const char* expected;
};

TEST(DenFurnitureInUse, TreeInUseFollowsTheCatGrassRuleAndFallsBackToTree1) {
    // Stage 3 still refuses the cat grass id and gives tree1, and stage 4 accepts it. Stage 9
    // accepts it too, so the rule is a lower bound and not a match on 4. "tree3" at stage 0 shows
    // that other ids don't depend on the stage.
    const TreeCase cases[] = {
        {"catgrass", 3, "tree1"},  {"catgrass", 4, "catgrass"}, {"tree3", 0, "tree3"},
        {"nosuchtree", 4, "tree1"}, {"catgrass", 9, "catgrass"},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(std::string(c.treeID) + " stage " + std::to_string(c.stage));
        MacPropSelection selection;
        selection.treeID = c.treeID;
        EXPECT_EQ(DenFurniture::currentTreeStyle(selection, catalogWithCatGrassTree(), c.stage).style.id, c.expected);
    }
    // Claimed, but this catalog has no such tree: the default.
    MacPropSelection selection;
    // Passing the stage rule is not enough. The id must also be found in the catalog handed in, or
    // the lookup ends at tree1.
    selection.treeID = "catgrass";
    EXPECT_EQ(DenFurniture::currentTreeStyle(selection, builtInCatalog(), 4).style.id, "tree1");
}

struct MatCase {
    std::optional<std::string> matID;
    std::int64_t stage;
    std::optional<std::string> expected;
};

TEST(DenFurnitureInUse, BedInUseOrNone) {
    // A missing id, an empty one and "none" mean that no bed is out, so the result is empty. An id
    // that names something unknown is different: it becomes mat2, as "unknownbed" does.
    const MatCase cases[] = {
        {std::nullopt, 4, std::nullopt},  {"", 4, std::nullopt},         {"none", 0, std::nullopt},
        {"mat3", 0, "mat3"},              {"unknownbed", 0, "mat2"},     {"catgrass", 3, "mat2"},
        {"catgrass", 4, "mat2"},  // claimed, but no bed has that id
    };
    for (const MatCase& c : cases) {
        SCOPED_TRACE(c.matID.value_or("<none>") + " stage " + std::to_string(c.stage));
        MacPropSelection selection;
        selection.matID = c.matID;
        const auto style = DenFurniture::currentMatStyle(selection, builtInCatalog(), c.stage);
        // The style is reduced to an optional id, so "no bed" and "wrong bed" are told apart in a
        // single comparison.
        EXPECT_EQ(style ? std::optional<std::string>(style->style.id) : std::nullopt, c.expected);
    }
}

TEST(DenFurnitureInUse, WandInUseFallsBackToWand3) {
    // "catgrass" at stage 2 and the unknown "gone" at stage 4 both end at wand3, so neither a
    // refused nor an unknown id leaves the pet without a wand.
    const std::tuple<const char*, std::int64_t, const char*> cases[] = {
        {"wand1", 0, "wand1"}, {"catgrass", 2, "wand3"}, {"gone", 4, "wand3"}};
    for (const auto& [id, stage, expected] : cases) {
        SCOPED_TRACE(id);
        MacPropSelection selection;
        selection.wandID = id;
        EXPECT_EQ(DenFurniture::currentWandStyle(selection, builtInCatalog(), stage).style.id, expected);
    }
}

struct AccessoryCase {
    std::vector<std::string> placed;
    std::int64_t stage;
    std::vector<std::string> expected;
};

TEST(DenFurnitureInUse, PlacedAccessoriesSkipForbiddenAndUnknownIdsInPlacingOrder) {
    // At stage 2, {"catgrass", "yarn"} shrinks to {"yarn"}, and at stage 4 both stay in the order
    // they were placed. A dropped id leaves no default behind, unlike the single-choice pieces
    // above.
    const AccessoryCase cases[] = {
        {{"catgrass", "yarn"}, 2, {"yarn"}},
        {{"catgrass", "yarn"}, 4, {"catgrass", "yarn"}},
        {{"furn.mac.catgrass", "box"}, 4, {"box"}},  // not an accessory style id
        {{"mystery", "bowl"}, 0, {"bowl"}},           // skipped, not replaced
        {{"blanket", "box"}, 0, {"blanket", "box"}},
        {{}, 4, {}},
    };
    for (const AccessoryCase& c : cases) {
        MacPropSelection selection;
        selection.accessoryIDs = c.placed;
        // The copy proves that filtering works on the result alone. The stored selection keeps its
        // refused ids, so they can show up later once the stage allows them.
        const MacPropSelection before = selection;
        std::vector<std::string> ids;
        for (const auto& style : DenFurniture::placedAccessoryStyles(selection, builtInCatalog(), c.stage))
            ids.push_back(style.style.id);
        EXPECT_EQ(ids, c.expected) << "stage " << c.stage;
        EXPECT_EQ(selection, before);
    }
}

// The kind defaults to "furniture", so in the cases below an item without a second argument is
// judged by its id.
FishCatalogItem fishItem(std::string id, std::string kind = "furniture") {
    FishCatalogItem item;
    item.id = std::move(id);
    item.kind = std::move(kind);
    return item;
}

TEST(DenFurnitureInUse, FestivalItemsLeaveOutCompanionsAndTheShelvesOwnFurniture) {
    // An item is left out when its id marks a companion, when its kind does, or when the part
    // after "furn.mac." is a style on a shelf. "furn.mac.tree1" goes because tree1 is a tree
    // style, but "furn.mac.Tree1" stays because case counts.
    const std::vector<FishCatalogItem> fishCatalog{
        fishItem("furn.mac.tree1"),          // the cat-tree shelf offers it
        fishItem("furn.mac.lantern"),        // no shelf has it: festival
        fishItem("char.zodu", "furniture"),  // a companion by its id
        fishItem("pet.fox", "character"),    // a companion by its kind
        fishItem("furn.mac.catgrass"),       // the accessory shelf's cat grass
        fishItem("festival.mooncake"),
        fishItem("furn.mac."),               // nothing after the prefix: no style has ""
        fishItem("furn.mac.Tree1"),          // ids match exactly
    };
    std::vector<std::string> kept;
    for (const auto& item : DenFurniture::festivalCatalogItems(builtInCatalog(), fishCatalog)) kept.push_back(item.id);
    EXPECT_EQ(kept, (std::vector<std::string>{"furn.mac.lantern", "festival.mooncake", "furn.mac.", "furn.mac.Tree1"}));
}

TEST(DenFurnitureInUse, ActiveFestivalEventsAreFestivalsNotExpired) {
    // Kind and status are optional here so that a missing value can be checked apart from a given
    // one.
    const auto event = [](std::string id, std::optional<std::string> kind, std::optional<std::string> status) {
        FishEventProgress e;
        e.id = std::move(id);
        e.kind = std::move(kind);
        e.status = std::move(status);
        return e;
    };
    // A missing status counts as not expired, so "d" is kept. A missing kind does not count as a
    // festival, so "e" is dropped although it is active.
    const std::vector<FishEventProgress> events{
        event("a", "festival", "active"), event("b", "festival", "expired"), event("c", "streak", "active"),
        event("d", "festival", std::nullopt), event("e", std::nullopt, "active")};
    std::vector<std::string> ids;
    for (const auto& e : DenFurniture::activeFestivalEvents(events)) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "d"}));
}

}  // namespace
}  // namespace nappaw
