// The festival shelf: which fish catalog items are festival items, their tiles, the
// running events, and a tap opening the profile page.
#include <gtest/gtest.h>

#include "den/shelves/MacFestivalShelf.hpp"
#include "fish/wire/FishCatalogItem.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw::test {
namespace {

// Defaults to unnamed furniture, so each case spells out only what it is about.
FishCatalogItem item(std::string id, std::string kind = "furniture", std::optional<std::string> name = std::nullopt) {
    FishCatalogItem i;
    i.id = std::move(id);
    i.kind = std::move(kind);
    i.name = std::move(name);
    return i;
}

// An item has to pass three tests to be kept: its kind is furniture, its id does not start as a
// character's, and the desktop catalog does not already have the style behind the "furn.mac."
// prefix.
TEST(FestivalShelf, KeepsOnlyFurnitureTheDesktopDoesNotOffer) {
    const MacPropCatalog catalog;  // the built-in styles: tree1…tree4, mats, wands, accessories
    // Traced through the list: tree1 and box are dropped as known styles, tree9 is unknown and
    // stays, "char.zodu" is dropped for its id although its kind says furniture, and the first
    // lantern is dropped for its kind while the second stays.
    const std::vector<FishCatalogItem> fish{item("furn.mac.tree1"),       item("furn.mac.tree9"),
                                            item("char.zodu", "furniture"), item("lantern", "character"),
                                            item("furn.mac.box"),         item("lantern"),
                                            item("tree1")};
    std::vector<std::string> kept;
    // Collected in the order returned, so the comparison below also requires the order of the
    // input to be kept.
    for (const auto& i : festivalCatalogItems(fish, catalog)) kept.push_back(i.id);
    // "tree1" without the prefix is not recognised as the desktop's own.
    EXPECT_EQ(kept, (std::vector<std::string>{"furn.mac.tree9", "lantern", "tree1"}));
}

struct SymbolCase {
    const char* id;
    const char* symbol;
};

// The symbol is chosen from the id alone, with no catalog item involved.
class FestivalItemSymbol : public ::testing::TestWithParam<SymbolCase> {};

// The rows mark the limits of the matching. "treehouse" counts as a tree because the start of the
// name is enough, but "boxes" is not the box, as accessories need the full name. "char." counts
// only at the very start, so "furn.mac.char.x" gets the sofa, as does any other id in the table
// that matches nothing.
TEST_P(FestivalItemSymbol, FollowsTheInferredKind) {
    EXPECT_EQ(festivalItemSymbol(GetParam().id), GetParam().symbol);
}

INSTANTIATE_TEST_SUITE_P(Table, FestivalItemSymbol,
                         ::testing::Values(SymbolCase{"char.lion", "pawprint.fill"},
                                           SymbolCase{"furn.mac.tree9", "square.stack.3d.up.fill"},
                                           SymbolCase{"treehouse", "square.stack.3d.up.fill"},
                                           SymbolCase{"furn.mac.wandx", "wand.and.stars"},
                                           SymbolCase{"mat.snow", "bed.double.fill"},
                                           SymbolCase{"furn.mac.yarn", "shippingbox.fill"},
                                           SymbolCase{"blanket", "shippingbox.fill"},
                                           SymbolCase{"boxes", "sofa.fill"},
                                           SymbolCase{"furn.mac.char.x", "sofa.fill"},
                                           SymbolCase{"lantern", "sofa.fill"}));

TEST(FestivalShelf, TilesAreOwnedAndNamed) {
    // One item with a name and one without, to cover both sources of the title.
    const auto tiles = festivalItemTiles({item("lantern", "furniture", "兔子灯"), item("furn.mac.tree9")});
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].title, "兔子灯");
    EXPECT_EQ(tiles[1].title, "furn.mac.tree9");  // no name: the fish economy's display name of the id
    for (const auto& t : tiles) {
        EXPECT_EQ(t.subtitle, "已拥有");
        // Festival items are owned but never in use on this shelf, so they carry no badge and no
        // selection.
        EXPECT_FALSE(t.badge);
        EXPECT_FALSE(t.selected);
        EXPECT_TRUE(t.available);
        EXPECT_EQ(t.picture.kind, MacShelfPicture::Kind::symbol);
        // Tied to the paper text style and not to a number, so a change of the type scale does not
        // break the test.
        EXPECT_EQ(t.picture.symbolFont.pixelSize, paperTextPixelSize(PaperTextStyle::largeTitle));
    }
    EXPECT_EQ(tiles[1].picture.name, "square.stack.3d.up.fill");
}

// The tap changes nothing itself. It hands back the item's id for the page to open and leaves the
// preview line empty.
TEST(FestivalShelf, ATapOpensTheProfilePage) {
    const auto outcome = openFestivalItem("lantern");
    EXPECT_EQ(outcome.profileItemID, "lantern");
    EXPECT_FALSE(outcome.previewLine);
}

}  // namespace
}  // namespace nappaw::test
