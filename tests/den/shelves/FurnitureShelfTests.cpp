// The cat-tree, bed and wand shelves: tiles, the default styles' subtitle, the mark of the
// style in use, and what a tap does to the world and says.
#include <gtest/gtest.h>

#include "ShelfWorldFixture.hpp"
#include "den/shelves/MacFurnitureShelf.hpp"
#include "world/WandInputMonitor.hpp"

namespace nappaw::test {
namespace {

using Kind = MacFurnitureShelfKind;
using Ids = std::vector<std::string>;

// Each test starts from a fresh world without accessories. The tests read the result from props()
// and from the count of published changes.
class FurnitureShelf : public ShelfWorldTest {
protected:
    void SetUp() override { buildWith({}); }
    // The key matters only for the wand's line, so the other shelves can leave it at its default.
    MacShelfTapOutcome tap(Kind kind, std::string_view id, WandModifierKey key = WandModifierKey::option) {
        return chooseFurnitureTile(kind, w(), w().propCatalog(), id, key);
    }
};

// One shelf with the style in use, the ids expected in order, and the style that is marked as free
// by default. An empty inUse appears only for beds, where having none is a choice of its own.
struct ShelfCase {
    const char* name;
    Kind kind;
    std::optional<std::string> inUse;
    Ids ids;
    std::string defaultID;
};

class FurnitureShelfTiles : public FurnitureShelf, public ::testing::WithParamInterface<ShelfCase> {};

TEST_P(FurnitureShelfTiles, ListMarkAndSubtitles) {
    const auto& c = GetParam();
    const auto tiles = furnitureShelfTiles(c.kind, w().propCatalog(), c.inUse);
    ASSERT_EQ(idsOf(tiles), c.ids);
    for (const auto& t : tiles) {
        // Without a style in use the "none" tile takes the mark. With "mat1" in use that tile is
        // unmarked like the rest.
        const bool inUse = c.inUse ? t.id == *c.inUse : t.id == "none";
        EXPECT_EQ(t.selected, inUse) << t.id;
        EXPECT_EQ(t.badge, inUse ? std::optional<std::string>("使用中") : std::nullopt) << t.id;
        EXPECT_TRUE(t.available);
        // The "none" tile has its own subtitle and a symbol for a picture, so the checks below do
        // not fit it; it has a test of its own.
        if (t.id == "none") continue;
        // Being the default and being in use are separate: tree1 keeps the subtitle while tree2
        // has the badge, and wand3 has both.
        EXPECT_EQ(t.subtitle, t.id == c.defaultID ? "默认免费" : "") << t.id;
        EXPECT_EQ(t.picture.kind, MacShelfPicture::Kind::asset);
        EXPECT_DOUBLE_EQ(t.picture.insetPt, 12);
        EXPECT_EQ(t.picture.missingAssetSymbol, "shippingbox");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FurnitureShelfTiles,
    ::testing::Values(ShelfCase{"Trees", Kind::trees, "tree2", {"tree1", "tree2", "tree3", "tree4"}, "tree1"},
                      ShelfCase{"Wands", Kind::wands, "wand3", {"wand1", "wand2", "wand3", "wand4"}, "wand3"},
                      ShelfCase{"BedsWithABed", Kind::beds, "mat1", {"none", "mat1", "mat2", "mat3"}, "mat2"},
                      ShelfCase{"BedsWithoutABed", Kind::beds, std::nullopt, {"none", "mat1", "mat2", "mat3"}, "mat2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FurnitureShelf, TheNoBedTile) {
    const auto tiles = furnitureShelfTiles(Kind::beds, w().propCatalog(), std::nullopt);
    // A reference into the vector, which therefore has to stay a named variable.
    const auto& none = tiles.front();
    EXPECT_EQ(none.title, "不放猫窝");
    EXPECT_EQ(none.subtitle, "桌面更清爽");
    EXPECT_EQ(none.picture.kind, MacShelfPicture::Kind::symbol);
    EXPECT_EQ(none.picture.name, "minus.circle");
    EXPECT_EQ(tiles[1].title, "毛毡球垫");
}

// Tapping the tree in use repeats the line but changes nothing in the world, so the count of
// published changes stays at 1.
TEST_F(FurnitureShelf, ATreeTapChoosesAndSaysEvenWhenInUse) {
    EXPECT_EQ(tap(Kind::trees, "tree2").previewLine, "换了原木小树。我先跳上去试一下。");
    EXPECT_EQ(props().treeID, "tree2");
    EXPECT_EQ(published, 1);
    EXPECT_EQ(tap(Kind::trees, "tree2").previewLine, "换了原木小树。我先跳上去试一下。");
    EXPECT_EQ(published, 1);
}

TEST_F(FurnitureShelf, BedTapsPutOutAndTakeAway) {
    EXPECT_EQ(tap(Kind::beds, "mat1").previewLine, "新窝摆好了。等会儿过去眯一下。");
    EXPECT_EQ(props().matID, "mat1");
    // The tiles do not look up the style in use themselves; the caller passes it in from the
    // world's props.
    EXPECT_TRUE(tileOf(furnitureShelfTiles(Kind::beds, w().propCatalog(), props().matID), "mat1").selected);
    EXPECT_EQ(tap(Kind::beds, "none").previewLine, "窝先收起来了。我回爬架顶上。");
    EXPECT_FALSE(props().matID);
    // Having no bed is stored as the word "none", while the props hold an empty value for it.
    EXPECT_EQ(defaults.string("mac.props.mat.v1"), "none");
}

struct WandKeyCase {
    WandModifierKey key;
    const char* line;
};

class FurnitureShelfWandLine : public FurnitureShelf, public ::testing::WithParamInterface<WandKeyCase> {};

// The key changes only its name in the line, while the wand is chosen the same way in each row.
TEST_P(FurnitureShelfWandLine, NamesTheKey) {
    EXPECT_EQ(tap(Kind::wands, "wand1", GetParam().key).previewLine, GetParam().line);
    EXPECT_EQ(props().wandID, "wand1");
}

INSTANTIATE_TEST_SUITE_P(Table, FurnitureShelfWandLine,
                         ::testing::Values(WandKeyCase{WandModifierKey::option, "换了羽毛逗猫棒。按住 Alt 晃一下试试。"},
                                           WandKeyCase{WandModifierKey::control, "换了羽毛逗猫棒。按住 Ctrl 晃一下试试。"},
                                           WandKeyCase{WandModifierKey::command, "换了羽毛逗猫棒。按住 Super 晃一下试试。"},
                                           WandKeyCase{WandModifierKey::shift, "换了羽毛逗猫棒。按住 Shift 晃一下试试。"}));

TEST_F(FurnitureShelf, AnIdTheShelfDoesNotListDoesNothing) {
    // A real style, but one of the bed shelf, so the tree shelf must not accept it. In the same
    // way "none" exists for beds and not for wands. Both taps give the default outcome and publish
    // nothing.
    EXPECT_EQ(tap(Kind::trees, "mat1"), MacShelfTapOutcome{});
    EXPECT_EQ(tap(Kind::wands, "none"), MacShelfTapOutcome{});
    EXPECT_EQ(published, 0);
}

}  // namespace
}  // namespace nappaw::test
