/*
 * Drives the den's real widgets through the sections kit and checks that clicks, the router, the
 * view state and the world stay in step. A test calls buildKit(), asks the kit for a sidebar, page
 * or strip inside the hidden or shown window, then acts on one side and reads the other. The
 * router holds the chosen category, while the view state carries the lily panel, the lily stage
 * and the preview line between views that do not know one another.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "DenSectionsFixture.hpp"
#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "den/sections/view/MacDenCategoryContent.hpp"
#include "den/sections/view/MacDenSectionsKit.hpp"
#include "den/sections/view/MacDenSidebarView.hpp"
#include "den/sections/view/MacFishCapsuleView.hpp"
#include "den/shelves/view/MacFurnitureShelfView.hpp"
#include "den/shelves/view/MacShelfItemCard.hpp"
#include "paper/view/PaperStyle.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

class DenSectionsKitTest : public DenSectionsTest {
protected:
    void buildKit() {
        build();
        // The services mirror those of the base fixture, except that the location label is a fixed
        // text here and does not follow the presence.
        kit = std::make_unique<MacDenSectionsKit>(MacDenSectionsKitServices{
            .loop = loop,
            .world = w(),
            .appGroupDefaults = appGroup(),
            .skins = skinCatalog.get(),
            .notifications = &notifications,
            .customSkins = [this] { return customSkins; },
            .locationLabel = [] { return std::string("电脑"); },
            .fishWallet = [this] { return wallet; },
            .fishCatalog = [this] { return fishCatalog; },
            .fishEvents = [this] { return fishEvents; },
            .hasUpdateBadge = [this] { return updateBadge; },
            .changeSources = {&fishWillChange},
            .environment = environment(),
            .stripPictures = {},
            .shelfPictures = {.skins = skinCatalog.get(), .notifications = &notifications, .loop = &loop, .picture = {}},
            .festivalOverlay = nullptr,
            .playBallFlick = {},
            .makeTodayPage = {},
        });
        state = std::make_unique<MacDenViewState>(MacDenViewState::Inputs{.suites = suites});
    }

    MacDenRouter router;
    std::unique_ptr<MacDenViewState> state;
    std::unique_ptr<MacDenSectionsKit> kit;
    // Declared last and so destroyed first, which takes down its child widgets before the kit,
    // state and router they were made with.
    QWidget window;
};

TEST_F(DenSectionsKitTest, TheSidebarSetsTheRoutersCategoryAndClosesTheLilyPanel) {
    buildKit();
    MacDenSidebarView* sidebar = kit->makeSidebar(router, *state, &window);
    // The sidebar gets a real size and a shown window, so that the click in the middle of a row
    // has geometry to land on.
    sidebar->resize(176, 520);
    window.show();
    EXPECT_TRUE(sidebar->rowButton(MacDenCategory::today)->row().selected);
    // Opened first, so that the false read after the click can come only from the click itself.
    state->showLilyPanel.set(true);
    clickMiddle(*sidebar->rowButton(MacDenCategory::mats));
    EXPECT_EQ(router.category.value(), MacDenCategory::mats);
    EXPECT_FALSE(state->showLilyPanel.value());
    EXPECT_TRUE(sidebar->rowButton(MacDenCategory::mats)->row().selected);
    // The controller opening the den at a category moves the selection too.
    router.category.set(MacDenCategory::pets);
    EXPECT_TRUE(sidebar->rowButton(MacDenCategory::pets)->row().selected);
}

TEST_F(DenSectionsKitTest, AClaimedLilyReachesTheSidebarsCountThroughTheViewState) {
    buildKit();
    // Two accessories are placed, but the cat grass is refused at this stage, so the count starts
    // at "1/2".
    setProps("mat2", {"catgrass", "yarn"});
    MacDenSidebarView* sidebar = kit->makeSidebar(router, *state, &window);
    EXPECT_EQ(sidebar->rowButton(MacDenCategory::accessories)->row().count, "1/2");
    setLilyStage(4);
    // The stored stage is written before the view state announces it, so a recount started by the
    // announcement reads 4. The loop turn then lets the change reach the existing sidebar, which
    // is not rebuilt.
    state->lilyStage.set(4);
    loop.runPending();
    EXPECT_EQ(sidebar->rowButton(MacDenCategory::accessories)->row().count, "2/2");
}

TEST_F(DenSectionsKitTest, ABedTileOnTheBedPagePutsTheBedOutAndThePetSaysSo) {
    buildKit();
    // No bed is out to begin with, so the click makes a real change from none to mat3.
    setProps(std::nullopt, {});
    MacDenCategoryContent* page = kit->makeCategoryPage(router, *state, MacDenCategory::mats, 116, &window);
    page->resize(700, 600);
    // The body has a general type. The cast yields null if the page holds another widget, and the
    // fatal check stops the test before it is used.
    auto* shelf = dynamic_cast<MacFurnitureShelfView*>(page->body());
    ASSERT_NE(shelf, nullptr);
    MacShelfItemCard* card = shelf->grid().card("mat3");
    ASSERT_NE(card, nullptr);
    clickMiddle(*card);
    EXPECT_EQ(w().props().value().matID, "mat3");
    EXPECT_EQ(state->previewLine.value(), "新窝摆好了。等会儿过去眯一下。");
    // The strip shows the line.
    MacDenPanoramaStrip* strip = kit->makePanoramaStrip(router, *state, &window);
    // The strip is made after the click, so it must pick up a preview line already held by the
    // state and not just later changes.
    EXPECT_EQ(strip->lineText(), QString::fromUtf8("新窝摆好了。等会儿过去眯一下。"));
}

TEST_F(DenSectionsKitTest, TheAccessoriesPageOpensTheLilyPanelFromTheState) {
    buildKit();
    MacDenCategoryContent* page = kit->makeCategoryPage(router, *state, MacDenCategory::accessories, 132, &window);
    EXPECT_EQ(page->lilyPanel(), nullptr);
    // The art height given to makeCategoryPage is passed on unchanged to the request for the
    // page's body.
    EXPECT_EQ(page->bodyRequest().shelfArtHeight, 132);
    // The page exists before the flag changes, so it has to follow the state live: the panel
    // appears on true and is gone again on false.
    state->showLilyPanel.set(true);
    EXPECT_NE(page->lilyPanel(), nullptr);
    state->showLilyPanel.set(false);
    EXPECT_EQ(page->lilyPanel(), nullptr);
}

}  // namespace
}  // namespace nappaw::test
