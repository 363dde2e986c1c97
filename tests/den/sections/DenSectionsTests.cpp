/*
 * Tests the den's sections over a whole world: sidebar counts, the revision that tells views to
 * refresh, the displayed skin, the panorama's button and the furniture in use. A test builds the
 * fixture, changes props, packs, presence or stored values, and asks the sections again. These
 * reads give the new state at once, whereas the revision waits for the next turn of the manual
 * loop. Time moves only when a test advances that loop.
 */
#include <gtest/gtest.h>

#include "DenSectionsFixture.hpp"
#include "den/sections/DenPanoramaModel.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {
namespace {

// An empty result can mean a row that shows no count, which the festival test expects. A row that
// is missing altogether also records a failure, so the two are not confused.
std::optional<std::string> denCountOf(DenSections& sections, MacDenCategory category) {
    for (const auto& section : sections.sidebarSections(MacDenCategory::today))
        for (const auto& row : section.rows)
            if (row.category == category) return row.count;
    ADD_FAILURE() << "no row";
    return std::nullopt;
}

TEST_F(DenSectionsTest, CompanionsCountTheCatThenInstalledPacks) {
    build();
    // The fixture's catalog holds three built-in skins, yet the count starts at 1: the cat counts,
    // the other two do not, and a pack adds one.
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::pets), "1");
    installPack("fox");
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::pets), "2");
}

TEST_F(DenSectionsTest, AccessoriesCountOnlyWhatStandsOnTheDesktop) {
    build();
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::accessories), "0/2");
    setProps("mat2", {"yarn"});
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::accessories), "1/2");
    // Cat grass before the white lily is claimed does not count.
    setProps("mat2", {"catgrass", "yarn"});
    // Two ids are stored, but the refused cat grass is skipped and the yarn alone counts. Raising
    // the stage then gives "2/2" with no new selection.
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::accessories), "1/2");
    setLilyStage(4);
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::accessories), "2/2");
}

TEST_F(DenSectionsTest, FestivalCountsEventsAndItemsAndShowsNothingAtZero) {
    build();
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::festival), std::nullopt);
    FishCatalogItem lantern;
    lantern.id = "furn.mac.lantern";
    lantern.kind = "furniture";
    FishCatalogItem tree;
    tree.id = "furn.mac.tree1";
    tree.kind = "furniture";
    fishCatalog = {lantern, tree};
    FishEventProgress spring;
    spring.id = "spring";
    spring.kind = "festival";
    spring.status = "active";
    fishEvents = {spring};
    // One event plus one item. The lantern is on no shelf and counts, while tree1 belongs to the
    // tree shelf and is left out, so the total is 2 and not 3.
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::festival), "2");
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::trees), "4");
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::mats), "3");
    EXPECT_EQ(denCountOf(sections(), MacDenCategory::wands), "4");
}

TEST_F(DenSectionsTest, ManyChangesInOneTurnMoveTheRevisionOnceOnTheNextTurn) {
    build();
    int revisions = 0;
    const Subscription watch = sections().revision().subscribe([&](std::uint64_t) { ++revisions; });
    setProps("mat1", {"box"});
    presence.setLocation(MacPetLocation::iphone);
    fishWillChange.set(1);
    installPack("zodufan");
    pickSkin("custom.zodufan");
    // Props, location, fish data, an installed pack and a picked skin have all changed, yet
    // nothing is announced within the turn. The pending loop work then raises the revision once
    // for the lot, and a further turn adds nothing.
    EXPECT_EQ(revisions, 0);
    loop.runPending();
    EXPECT_EQ(revisions, 1);
    loop.runPending();
    EXPECT_EQ(revisions, 1);
}

TEST_F(DenSectionsTest, DisplayedSkinFallsBackToTheCatWhenItCannotWalk) {
    build();
    EXPECT_EQ(sections().displayedSkinID(), "builtin.77art");
    installPack("zodufan");
    pickSkin("custom.zodufan");
    EXPECT_EQ(sections().displayedSkinID(), "custom.zodufan");
    EXPECT_EQ(sections().displayedFurnitureKind(), MacFurnitureKind::dogBed);
    installPack("stiff");
    // Marked as unable to walk before it is picked. The pick itself succeeds; it is the displayed
    // skin that falls back to the cat, and the furniture kind follows it back to the cat tree.
    presence.notWalking.insert("custom.stiff");
    pickSkin("custom.stiff");
    EXPECT_EQ(sections().displayedSkinID(), "builtin.77art");
    EXPECT_EQ(sections().displayedFurnitureKind(), MacFurnitureKind::catTree);
}

TEST_F(DenSectionsTest, ThePanoramaButtonLendsTheWandForTenSecondsAndStopsIt) {
    build();
    EXPECT_EQ(sections().panoramaButton().label, "逗 ta 10 秒");
    // press() chooses its action from the world's current state, so the same call starts the wand
    // the first time and stops it the second.
    EXPECT_EQ(DenPanorama::press(w()), DenPanoramaAction::startManualWand);
    EXPECT_TRUE(w().commandsFamily().isManualWandActive());
    EXPECT_EQ(sections().panoramaButton().label, "停止 (Esc)");
    EXPECT_EQ(DenPanorama::press(w()), DenPanoramaAction::stopManualWand);
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());
    EXPECT_EQ(sections().panoramaButton().label, "逗 ta 10 秒");
    // Left alone, the wand ends by itself after ten seconds.
    DenPanorama::press(w());
    // The two steps straddle the limit: at 9.9 seconds the wand is still active, and at 10.1 it
    // has ended without a press.
    loop.advance(9.9);
    EXPECT_TRUE(w().commandsFamily().isManualWandActive());
    loop.advance(0.2);
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());
    EXPECT_EQ(sections().panoramaButton().label, "逗 ta 10 秒");
}

TEST_F(DenSectionsTest, AwayThePanoramaCallsThePetOver) {
    build();
    // With the pet on the phone, the same button calls it over, and the press must leave the wand
    // unused.
    presence.setLocation(MacPetLocation::iphone);
    EXPECT_EQ(sections().panoramaPlaceText(), "在iPhone · 预览桌面布置");
    EXPECT_EQ(sections().panoramaLine(std::nullopt), "现在在iPhone。叫一声我就走回来。");
    EXPECT_EQ(sections().panoramaButton().label, "叫 ta 过来");
    EXPECT_EQ(DenPanorama::press(w()), DenPanoramaAction::callPetOver);
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());
}

TEST_F(DenSectionsTest, FurnitureInUseReadsTheWorldsSelectionAndTheStoredStage) {
    build();
    // The cat grass id is put in three places at once. At the starting stage, the tree falls back
    // to tree1 and the wand to wand3, while the accessory list just loses it and keeps the bowl.
    setProps(std::nullopt, {"catgrass", "bowl"}, "catgrass", "catgrass");
    DenPanoramaFurniture furniture = sections().furniture();
    EXPECT_EQ(furniture.tree.style.id, "tree1");
    EXPECT_FALSE(furniture.mat);
    EXPECT_EQ(furniture.wand.style.id, "wand3");
    ASSERT_EQ(furniture.accessories.size(), 1u);
    EXPECT_EQ(furniture.accessories[0].style.id, "bowl");
    // Only the stored stage changes. Asking again returns both accessories, with the cat grass
    // first as it was placed, so the stage is read on each call and the selection had kept the
    // refused id.
    setLilyStage(4);
    furniture = sections().furniture();
    ASSERT_EQ(furniture.accessories.size(), 2u);
    EXPECT_EQ(furniture.accessories[0].style.id, "catgrass");
}

}  // namespace
}  // namespace nappaw::test
