// The den's root view over the real sections: the sidebar switches the page the view
// places, a bed tile on that page furnishes the world and the strip says so, furniture not
// redeemed yet opens the in-place redeem strip whose redeem puts it out, and the profile
// page covers the den until its back button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>

#include <memory>

#include "den/settings/care/DenCareFixture.hpp"
#include "den/settings/devices/DevicesFakes.hpp"
#include "den/redeem/FakeRedeemWallet.hpp"
#include "den/sections/DenSectionsFixture.hpp"
#include "den/MacDenRouter.hpp"
#include "den/sections/view/MacDenCategoryContent.hpp"
#include "den/sections/view/MacDenPanoramaStrip.hpp"
#include "den/sections/view/MacDenSectionsKit.hpp"
#include "den/sections/view/MacDenSidebarView.hpp"
#include "den/shelves/view/MacAccessoryShelfView.hpp"
#include "den/shelves/view/MacFurnitureShelfView.hpp"
#include "den/shelves/view/MacInlineRedeemStrip.hpp"
#include "den/shelves/view/MacShelfItemCard.hpp"
#include "fish/view/MacFishProfileView.hpp"
#include "fish/view/MacFishStoreProfileSource.hpp"
#include "den/view/MacDenKitSections.hpp"
#include "den/view/MacDenWindowView.hpp"
#include "fish/MacFishStore.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "platform/fake/FakeClipboard.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

// Builds the den in three layers: the kit makes the sections, the regions add the profile and
// settings pages to the kit, and the view places what the regions make. A test fills the catalog
// and wallet if it needs them, calls buildDen, then drives the widgets or the router and reads the
// outcome from the router, the world and the view.
class DenWindowKitTest : public DenSectionsTest {
protected:
    // locking: the shelves ask the fake wallet what the account owns, and the view hosts the
    // redeem strip over it.
    void buildDen(bool locking = false) {
        // The kit's services evaluate w(), appGroup() and skinCatalog.get() on the spot, so the
        // base fixture is built first. The fish wallet, catalog and events go in as lambdas, to be
        // read when asked for. Without locking ownsItem is null and no ownership is asked about: a
        // tap on mat3 then puts it out straight away.
        build();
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
            .hasUpdateBadge = [] { return false; },
            .changeSources = {&fishWillChange},
            .environment = environment(),
            .stripPictures = {},
            .shelfPictures = {.skins = skinCatalog.get(), .notifications = &notifications, .loop = &loop, .picture = {}},
            .festivalOverlay = nullptr,
            .playBallFlick = {},
            .makeTodayPage = {},
            .ownsItem = locking ? std::function<bool(std::string_view)>(
                                      [this](std::string_view id) { return redeemWallet.owns(id); })
                                : nullptr,
        });
        // The profile page reads fishProfile, which sits over the fish store and not over
        // redeemWallet, so a balance set on the wallet does not show there.
        regions = std::make_unique<MacDenKitSections>(MacDenKitSections::Services{
            .kit = *kit,
            .profile = [this] { return MacFishProfileServices{.fish = fishProfile, .operations = {}, .skins = nullptr, .notifications = nullptr, .picture = {}}; },
            .environment = environment(),
            .settings = MacDenSettingsServices{.loop = settingsRig.loop,
                                               .suites = settingsRig.suites,
                                               .widgets = settingsRig.widgets,
                                               .notifications = settingsRig.manager,
                                               .petName = [] { return std::string("团子"); },
                                               .pushReminderSettings = {},
                                               .devicesPresence = devicesPresence,
                                               .clipboard = clipboard,
                                               .updater = nullptr,
                                               .playHaptic = {},
                                               .recordDevicePaired = {},
                                               .makeDeskSection = {},
                                               .makeMoreSection = {}}});
        // Without locking the strip has no maker. With it, the strip works on the router of the
        // context it is made for, and a finished redeem shows as inlineLockedItemID going empty
        // there.
        view = std::make_unique<MacDenWindowView>(
            MacDenWindowView::Services{
                .router = router,
                .sections = *regions,
                .onAppear = {},
                .onClose = {},
                .makeInlineRedeemStrip = !locking ? nullptr
                                                  : std::function<QWidget*(const MacDenSectionContext&, const std::string&,
                                                                           QWidget*)>(
                                                        [this](const MacDenSectionContext& den, const std::string& itemID,
                                                               QWidget* parent) -> QWidget* {
                                                            // A bare new is enough: the strip is handed its
                                                            // parent, and a Qt parent deletes its children.
                                                            return new MacInlineRedeemStrip(
                                                                MacInlineRedeem::Services{.fish = redeemWallet,
                                                                                          .router = den.router,
                                                                                          .state = den.state,
                                                                                          .world = w(),
                                                                                          .pickSkin = {},
                                                                                          .skinSupportsWalking = {}},
                                                                itemID, environment(), parent);
                                                        })},
            MacDenViewState::Inputs{.suites = suites});
        // Below 1040 wide, so the shelves get the smaller art height of 116.
        view->resize(980, 720);
        view->show();
    }
    void TearDown() override {
        // Taken down in the reverse of the build order, since the view uses the regions and the
        // regions use the kit.
        view.reset();
        regions.reset();
        kit.reset();
        // No event loop runs here to carry out deleteLater calls, so they are flushed by hand
        // while the base fixture still stands.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DenSectionsTest::TearDown();
    }

    // The page the view shows now.
    MacDenCategoryContent* page() const {
        // A dynamic_cast of null gives null, so the result is null when the view has no content
        // area, when that area is not a scroll area or when it holds another kind of widget. The
        // page may be replaced as the den changes, so ask again rather than keep the pointer.
        auto* scroll = dynamic_cast<QScrollArea*>(view->contentArea());
        return scroll ? dynamic_cast<MacDenCategoryContent*>(scroll->widget()) : nullptr;
    }

    MacFishStore fish{MacFishStore::Services{.runLoop = loop, .suites = suites}};
    FakeRedeemWallet redeemWallet;
    MacFishStoreProfileSource fishProfile{fish};
    // The settings page's surroundings (the page is built with the den, its tabs unused here).
    CareRig settingsRig;
    FakeDevicesPresence devicesPresence;
    FakeClipboard clipboard;
    MacDenRouter router;
    std::unique_ptr<MacDenSectionsKit> kit;
    std::unique_ptr<MacDenKitSections> regions;
    std::unique_ptr<MacDenWindowView> view;
};

// Follows one choice through the whole den: the sidebar row sets the router's category, the view
// shows that page, the tile writes the bed into the world's props, and the strip turns the change
// into a line of text.
TEST_F(DenWindowKitTest, TheSidebarOpensTheBedsAndABedTileFurnishesTheDesk) {
    buildDen();
    setProps(std::nullopt, {});
    auto* sidebarScroll = dynamic_cast<QScrollArea*>(view->sidebarArea());
    ASSERT_NE(sidebarScroll, nullptr);
    auto* sidebar = dynamic_cast<MacDenSidebarView*>(sidebarScroll->widget());
    ASSERT_NE(sidebar, nullptr);
    clickMiddle(*sidebar->rowButton(MacDenCategory::mats));
    EXPECT_EQ(router.category.value(), MacDenCategory::mats);

    auto* contentScroll = dynamic_cast<QScrollArea*>(view->contentArea());
    ASSERT_NE(contentScroll, nullptr);
    auto* page = dynamic_cast<MacDenCategoryContent*>(contentScroll->widget());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->bodyRequest().shelfArtHeight, 116);
    auto* shelf = dynamic_cast<MacFurnitureShelfView*>(page->body());
    ASSERT_NE(shelf, nullptr);
    MacShelfItemCard* card = shelf->grid().card("mat3");
    ASSERT_NE(card, nullptr);
    clickMiddle(*card);
    EXPECT_EQ(w().props().value().matID, "mat3");
    auto* strip = dynamic_cast<MacDenPanoramaStrip*>(view->panoramaStrip());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->lineText(), QString::fromUtf8("新窝摆好了。等会儿过去眯一下。"));
}

// One piece of furniture the catalog sells per shelf, the world's pick of that shelf.
struct LockedShelfCase {
    MacDenCategory category;
    const char* styleID;
    // A predicate per case, because the selection keeps the tree, mat and wand in one ID field
    // each but the accessories in a list that has to be searched.
    std::function<bool(const MacPropSelection&)> inUse;
};

class DenWindowLockedShelf : public DenWindowKitTest, public ::testing::WithParamInterface<LockedShelfCase> {};

// Furniture and accessories have different shelf views over the same kind of grid. The pointer
// belongs to the body it was taken from, so fetch it again once the page may have been rebuilt. A
// null body, or one of another kind, gives null.
MacShelfTileGrid* shelfGrid(QWidget* body) {
    if (auto* furniture = dynamic_cast<MacFurnitureShelfView*>(body)) return &furniture->grid();
    if (auto* accessories = dynamic_cast<MacAccessoryShelfView*>(body)) return &accessories->grid();
    return nullptr;
}

TEST_P(DenWindowLockedShelf, ATapOnFurnitureNotRedeemedOpensTheStripAndItsRedeemPutsItOut) {
    const LockedShelfCase& c = GetParam();
    // The catalog, wallet and router know the piece by its full ID, the card and the world by the
    // bare style: "mat3" here becomes "furn.mac.mat3".
    const std::string itemID = std::string("furn.mac.") + c.styleID;
    fishCatalog = {redeemItem(itemID, 45, true)};
    // The shelf reads fishCatalog and the strip is given the wallet, so both lists are filled, and
    // before buildDen. A balance of 50 covers the price of 45.
    redeemWallet.catalog = fishCatalog;
    redeemWallet.balance = 50;
    buildDen(true);
    setProps(std::nullopt, {});
    router.category.set(c.category);
    ASSERT_NE(page(), nullptr);
    MacShelfTileGrid* grid = shelfGrid(page()->body());
    ASSERT_NE(grid, nullptr);
    MacShelfItemCard* card = grid->card(c.styleID);
    ASSERT_NE(card, nullptr);
    // Dimmed, with its price and lock.
    EXPECT_FALSE(card->values().isUnlocked);
    EXPECT_EQ(card->values().price, 45);

    // The tap does not put it out: the strip for it stands under the shelf.
    clickMiddle(*card);
    EXPECT_FALSE(c.inUse(w().props().value()));
    EXPECT_EQ(router.inlineLockedItemID.value(), std::optional<std::string>(itemID));
    auto* strip = dynamic_cast<MacInlineRedeemStrip*>(view->inlineRedeemStripArea());
    ASSERT_NE(strip, nullptr);
    // The page sits inside a scroll area, so mapTo turns its top left corner into the view's
    // coordinates first. The strip may start no higher than that.
    EXPECT_TRUE(strip->geometry().top() >= page()->mapTo(view.get(), QPoint(0, 0)).y());

    // The redeem goes through: the strip closes, the piece stands on the desktop, the tile is
    // unlocked.
    redeemWallet.answerAtOnce = FishSpendOutcome::succeeded({});
    // Set by the test before the click: the prepared answer lets the redeem succeed, while the
    // shelf asks owns() whether the tile is unlocked.
    redeemWallet.owned.insert(itemID);
    ASSERT_NE(strip->redeemButton(), nullptr);
    clickMiddle(*strip->redeemButton());
    // The loop's queued work goes first, since it may be what drops a widget; the flush then
    // carries out the pending deletions.
    loop.runPending();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(router.inlineLockedItemID.value(), std::nullopt);
    EXPECT_EQ(view->inlineRedeemStripArea(), nullptr);
    EXPECT_TRUE(c.inUse(w().props().value()));
    auto* panorama = dynamic_cast<MacDenPanoramaStrip*>(view->panoramaStrip());
    ASSERT_NE(panorama, nullptr);
    EXPECT_EQ(panorama->lineText(), QString::fromUtf8("换好了，已经摆到桌面上。"));
    // Fetched anew, as the grid from before the redeem may have gone with its page.
    grid = shelfGrid(page()->body());
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->card(c.styleID), nullptr);
    EXPECT_TRUE(grid->card(c.styleID)->values().isUnlocked);
}

// The style ID becomes the last part of the test's name. GoogleTest accepts letters, digits and
// underscores there and wants the names to differ, so a new case needs a style ID that fits and is
// not already used.
INSTANTIATE_TEST_SUITE_P(
    Shelves, DenWindowLockedShelf,
    ::testing::Values(
        LockedShelfCase{MacDenCategory::trees, "tree2", [](const MacPropSelection& p) { return p.treeID == "tree2"; }},
        LockedShelfCase{MacDenCategory::mats, "mat3", [](const MacPropSelection& p) { return p.matID == "mat3"; }},
        LockedShelfCase{MacDenCategory::wands, "wand1", [](const MacPropSelection& p) { return p.wandID == "wand1"; }},
        LockedShelfCase{MacDenCategory::accessories, "box", [](const MacPropSelection& p) {
                            return std::ranges::find(p.accessoryIDs, "box") != p.accessoryIDs.end();
                        }}),
    [](const auto& info) { return std::string(info.param.styleID); });

TEST_F(DenWindowKitTest, AnUnlockedTileOrAnotherShelfClosesTheStripAndStartersAreFree) {
    // Both beds are for sale at 45 and the test adds neither to the wallet's owned items, so the
    // catalog gives no reason for mat2 to be unlocked.
    fishCatalog = {redeemItem("furn.mac.mat3", 45, true), redeemItem("furn.mac.mat2", 45, true)};
    redeemWallet.catalog = fishCatalog;
    buildDen(true);
    setProps(std::nullopt, {});
    router.category.set(MacDenCategory::mats);
    auto* shelf = dynamic_cast<MacFurnitureShelfView*>(page()->body());
    ASSERT_NE(shelf, nullptr);
    clickMiddle(*shelf->grid().card("mat3"));
    ASSERT_NE(view->inlineRedeemStripArea(), nullptr);
    // The starter bed is the user's whatever the catalog says: chosen at once, the strip closes.
    ASSERT_TRUE(shelf->grid().card("mat2")->values().isUnlocked);
    clickMiddle(*shelf->grid().card("mat2"));
    EXPECT_EQ(w().props().value().matID, "mat2");
    EXPECT_EQ(router.inlineLockedItemID.value(), std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->inlineRedeemStripArea(), nullptr);

    shelf = dynamic_cast<MacFurnitureShelfView*>(page()->body());
    ASSERT_NE(shelf, nullptr);
    // Opens the strip a second time, so that the change of category below has something to close.
    clickMiddle(*shelf->grid().card("mat3"));
    ASSERT_EQ(router.inlineLockedItemID.value(), std::optional<std::string>("furn.mac.mat3"));
    router.category.set(MacDenCategory::trees);
    EXPECT_EQ(router.inlineLockedItemID.value(), std::nullopt);
}

// The view follows the router's profileItemID: setting it brings up the page and takes the regions
// down, and the back button empties it, which brings them back.
TEST_F(DenWindowKitTest, TheProfilePageCoversTheDenUntilItsBackButton) {
    buildDen();
    router.profileItemID.set("furn.mac.lantern");
    auto* profile = dynamic_cast<MacFishProfileView*>(view->profilePage());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->itemID(), "furn.mac.lantern");
    EXPECT_EQ(profile->geometry(), QRect(0, 0, 980, 720));
    EXPECT_EQ(view->panoramaStrip(), nullptr);
    ASSERT_NE(profile->backButton(), nullptr);
    clickMiddle(*profile->backButton());
    EXPECT_EQ(router.profileItemID.value(), std::nullopt);
    EXPECT_EQ(view->profilePage(), nullptr);
    EXPECT_NE(view->panoramaStrip(), nullptr);
}

}  // namespace
}  // namespace nappaw::test
