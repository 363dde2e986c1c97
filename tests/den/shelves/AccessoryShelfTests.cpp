// The accessories shelf: the limit of two, its subtitles and count line, what a tap puts
// out or takes away and says, and the cat grass handed out by the lily panel.
#include <gtest/gtest.h>

#include "ShelfWorldFixture.hpp"
#include "den/shelves/MacAccessoryShelf.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw::test {
namespace {

constexpr const char* kLimitLine = "摆件只能放两个，先收掉一个再搬新的。";
constexpr const char* kWaitsLine = "猫草收好了，先收起一个摆件就能摆到桌边。";
constexpr const char* kFullSubtitle = "已放满 2 个，先收起一个";

class AccessoryShelf : public ShelfWorldTest {
protected:
    MacAccessoryShelfModel model(LilyEasterEggStage stage = LilyEasterEggStage::initial) {
        return accessoryShelfModel(w(), shelfAccessoryStyles(w().propCatalog(), stage));
    }
    MacPropStyle style(std::string_view id) { return w().propCatalog().accessoryStyle(id)->style; }
    MacShelfTapOutcome tapTile(std::string_view id) {
        const auto m = model(LilyEasterEggStage::claimed);
        return toggleAccessoryTile(w(), style(id), tileOf(m.tiles, id).selected);
    }
};

TEST_F(AccessoryShelf, TheCatGrassIsListedOnceTheLilyIsClaimed) {
    buildWith({});
    for (const auto stage : {LilyEasterEggStage::initial, LilyEasterEggStage::offerCatGrass})
        EXPECT_EQ(idsOf(model(stage).tiles), (Ids{"box", "scratcher", "yarn", "bowl", "blanket"}));
    const auto claimed = model(LilyEasterEggStage::claimed);
    EXPECT_EQ(idsOf(claimed.tiles), (Ids{"box", "scratcher", "yarn", "bowl", "blanket", "catgrass"}));
    EXPECT_EQ(tileOf(claimed.tiles, "catgrass").subtitle, "免费彩蛋");
    EXPECT_EQ(tileOf(claimed.tiles, "box").subtitle, "");
}

TEST_F(AccessoryShelf, WithTwoOutEveryOtherTileIsFullAndATapSaysSo) {
    buildWith({"box", "yarn"}, 4);
    const auto m = model(LilyEasterEggStage::claimed);
    EXPECT_EQ(m.countLine, "当前已放 2/2 个，点已放的摆件可以收起来。");
    EXPECT_FALSE(m.canAddAccessory);
    for (const auto& t : m.tiles) {
        const bool placed = t.id == "box" || t.id == "yarn";
        EXPECT_EQ(t.selected, placed) << t.id;
        EXPECT_EQ(t.badge.has_value(), placed) << t.id;
        EXPECT_EQ(t.subtitle, placed ? "" : kFullSubtitle) << t.id;  // also the cat grass
    }
    const auto outcome = tapTile("bowl");
    EXPECT_EQ(outcome.previewLine, kLimitLine);
    EXPECT_EQ(outcome.showLilyPanel, false);
    EXPECT_EQ(props().accessoryIDs, (Ids{"box", "yarn"}));
    EXPECT_EQ(published, 0);
}

TEST_F(AccessoryShelf, TakingOneAwayFreesAPlace) {
    buildWith({"box", "yarn"});
    EXPECT_EQ(tapTile("box").previewLine, "纸箱收起来了。");
    const auto m = model();
    EXPECT_EQ(m.countLine, "当前已放 1/2 个，点已放的摆件可以收起来。");
    EXPECT_EQ(tileOf(m.tiles, "bowl").subtitle, "");
    EXPECT_EQ(tapTile("bowl").previewLine, "我把食碗搬到桌边了。");
    EXPECT_EQ(props().accessoryIDs, (Ids{"yarn", "bowl"}));
}

TEST_F(AccessoryShelf, TheCountLeavesOutAnUnearnedCatGrass) {
    buildWith({"catgrass", "box"}, 3);
    const auto m = model();
    EXPECT_EQ(m.placedCount, 1);
    EXPECT_TRUE(m.canAddAccessory);
}

// Mend: a tile drawn before the item came out elsewhere (the menu, the desktop) toggles it
// away; the pet must not claim to have put it out.
TEST_F(AccessoryShelf, AStaleTileThatTakesThePieceAwaySaysTheLimitLine) {
    buildWith({"box"});
    const auto outcome = toggleAccessoryTile(w(), style("box"), /*placed=*/false);
    EXPECT_EQ(props().accessoryIDs, Ids{});
    EXPECT_EQ(outcome.previewLine, kLimitLine);
}

// Mend: the world refuses a cat grass whose stage is not stored yet; no success line.
TEST_F(AccessoryShelf, ARefusedCatGrassTileSaysTheLimitLine) {
    buildWith({}, 3);
    const auto outcome = toggleAccessoryTile(w(), style("catgrass"), /*placed=*/false);
    EXPECT_EQ(props().accessoryIDs, Ids{});
    EXPECT_EQ(outcome.previewLine, kLimitLine);
}

TEST_F(AccessoryShelf, TheLilyTileOpensThePanelAndATileClosesIt) {
    buildWith({});
    EXPECT_EQ(openLilyPanel().showLilyPanel, true);
    EXPECT_EQ(tapTile("yarn").showLilyPanel, false);
    EXPECT_EQ(showPreviewLine("嗯？").previewLine, "嗯？");
}

TEST_F(AccessoryShelf, ClaimingWithTwoOutWaitsThenThePlaceIsFree) {
    buildWith({"box", "yarn"}, 4);
    EXPECT_EQ(claimCatGrass(w()).previewLine, kWaitsLine);
    EXPECT_EQ(props().accessoryIDs, (Ids{"box", "yarn"}));
    tapTile("box");
    EXPECT_EQ(tapTile("catgrass").previewLine, "我把猫草搬到桌边了。");
    EXPECT_EQ(props().accessoryIDs, (Ids{"yarn", "catgrass"}));
}

TEST_F(AccessoryShelf, ClaimingPutsTheCatGrassOut) {
    buildWith({"box"}, 4);
    EXPECT_EQ(claimCatGrass(w()).previewLine, "猫草换好了，已经摆到桌边。");
    EXPECT_EQ(props().accessoryIDs, (Ids{"box", "catgrass"}));
    // Already out: the waiting line, nothing changes.
    EXPECT_EQ(claimCatGrass(w()).previewLine, kWaitsLine);
    EXPECT_EQ(props().accessoryIDs, (Ids{"box", "catgrass"}));
}

// Mend: the claim before the stage is stored places nothing; no success line.
TEST_F(AccessoryShelf, AClaimTheWorldRefusesSaysTheWaitingLine) {
    buildWith({}, 3);
    EXPECT_EQ(claimCatGrass(w()).previewLine, kWaitsLine);
    EXPECT_EQ(props().accessoryIDs, Ids{});
}

TEST_F(AccessoryShelf, PlacingPutsTheCatGrassOut) {
    buildWith({}, 4);
    EXPECT_EQ(placeCatGrass(w()).previewLine, "猫草摆到桌边了。");
    EXPECT_EQ(props().accessoryIDs, Ids{"catgrass"});
}

// Mend: placing never takes away a cat grass that already stands.
TEST_F(AccessoryShelf, PlacingKeepsAStandingCatGrass) {
    buildWith({"catgrass"}, 4);
    EXPECT_EQ(placeCatGrass(w()).previewLine, "猫草摆到桌边了。");
    EXPECT_EQ(props().accessoryIDs, Ids{"catgrass"});
    EXPECT_EQ(published, 0);
}

// Mend: placing onto a full desk places nothing and says so.
TEST_F(AccessoryShelf, PlacingOntoAFullDeskSaysTheWaitingLine) {
    buildWith({"box", "yarn"}, 4);
    EXPECT_EQ(placeCatGrass(w()).previewLine, kWaitsLine);
    EXPECT_EQ(props().accessoryIDs, (Ids{"box", "yarn"}));
}

}  // namespace
}  // namespace nappaw::test
