// The den's root view over the real sections: the sidebar switches the page the view
// places, a bed tile on that page furnishes the world and the strip says so, and the
// profile page covers the den until its back button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>

#include <memory>

#include "dencare/DenCareFixture.hpp"
#include "dendevices/DevicesFakes.hpp"
#include "densections/DenSectionsFixture.hpp"
#include "den/MacDenRouter.hpp"
#include "den/sections/view/MacDenCategoryContent.hpp"
#include "den/sections/view/MacDenPanoramaStrip.hpp"
#include "den/sections/view/MacDenSectionsKit.hpp"
#include "den/sections/view/MacDenSidebarView.hpp"
#include "den/shelves/view/MacFurnitureShelfView.hpp"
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

// Puts the real window over the base fixture's world. A test must call buildDen() before it uses
// the view, since the three owning pointers stay empty until then.
class DenWindowKitTest : public DenSectionsTest {
protected:
    // Builds from the inside out: the world, the kit over it, the regions over the kit, then the
    // window. Each layer is handed the one before, so the order is fixed.
    void buildDen() {
        // Has to come first, because w() and skinCatalog.get() are evaluated while the kit's
        // services are filled in. The wallet, catalog and event entries are lambdas instead and
        // look up their value when called.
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
        });
        // The settings page gets a loop, suites and widgets of its own from settingsRig, so it
        // shares none of these with the den under test.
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
        // The window works on the fixture's own router. A test can therefore steer it by setting
        // the router, and read the router to see what a click did.
        view = std::make_unique<MacDenWindowView>(
            MacDenWindowView::Services{.router = router, .sections = *regions, .onAppear = {}, .onClose = {}},
            MacDenViewState::Inputs{.suites = suites});
        // The profile test compares the page's geometry with exactly this size.
        view->resize(980, 720);
        // Showing the window makes Qt lay out its children, so that a click in the middle of a
        // widget lands on its real geometry.
        view->show();
    }
    // Takes the layers down in the reverse of the building order, so that nothing outlives what it
    // refers to, and leaves the base fixture's world until last.
    void TearDown() override {
        view.reset();
        regions.reset();
        kit.reset();
        // Qt frees objects passed to deleteLater() from its event loop. None is running here, so
        // their delete events are sent by hand while the world still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DenSectionsTest::TearDown();
    }

    MacFishStore fish{MacFishStore::Services{.runLoop = loop, .suites = suites}};
    // Reads from the fish store above it, so the two must keep this order.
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

TEST_F(DenWindowKitTest, TheSidebarOpensTheBedsAndABedTileFurnishesTheDesk) {
    buildDen();
    // Sets the props to empty values before the click, so that the bed found at the end comes from
    // the tile.
    setProps(std::nullopt, {});
    // The view hands out plain areas. The casts check that the real widgets sit inside them, and
    // each ASSERT stops the test before a null pointer is used.
    auto* sidebarScroll = dynamic_cast<QScrollArea*>(view->sidebarArea());
    ASSERT_NE(sidebarScroll, nullptr);
    auto* sidebar = dynamic_cast<MacDenSidebarView*>(sidebarScroll->widget());
    ASSERT_NE(sidebar, nullptr);
    clickMiddle(*sidebar->rowButton(MacDenCategory::mats));
    EXPECT_EQ(router.category.value(), MacDenCategory::mats);

    // Looked up only after the sidebar click, because the click decides which page the content
    // area holds.
    auto* contentScroll = dynamic_cast<QScrollArea*>(view->contentArea());
    ASSERT_NE(contentScroll, nullptr);
    auto* page = dynamic_cast<MacDenCategoryContent*>(contentScroll->widget());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->bodyRequest().shelfArtHeight, 116);
    auto* shelf = dynamic_cast<MacFurnitureShelfView*>(page->body());
    ASSERT_NE(shelf, nullptr);
    // Cards are found by item id. A null result would mean that the shelf does not offer this bed.
    MacShelfItemCard* card = shelf->grid().card("mat3");
    ASSERT_NE(card, nullptr);
    clickMiddle(*card);
    // The click has gone from the card through the shelf into the real world's props. The strip's
    // line below shows that the change also came back to the view.
    EXPECT_EQ(w().props().value().matID, "mat3");
    auto* strip = dynamic_cast<MacDenPanoramaStrip*>(view->panoramaStrip());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->lineText(), QString::fromUtf8("新窝摆好了。等会儿过去眯一下。"));
}

TEST_F(DenWindowKitTest, TheProfilePageCoversTheDenUntilItsBackButton) {
    buildDen();
    // Opens the page through the router instead of a click. The view reacts within the call, so
    // the page can be fetched on the next line.
    router.profileItemID.set("furn.mac.lantern");
    auto* profile = dynamic_cast<MacFishProfileView*>(view->profilePage());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->itemID(), "furn.mac.lantern");
    EXPECT_EQ(profile->geometry(), QRect(0, 0, 980, 720));
    // The strip is gone while the profile is open, not just hidden behind it.
    EXPECT_EQ(view->panoramaStrip(), nullptr);
    ASSERT_NE(profile->backButton(), nullptr);
    clickMiddle(*profile->backButton());
    // The back button only has to clear the router's item. The view follows it, dropping the
    // profile page and bringing the strip back.
    EXPECT_EQ(router.profileItemID.value(), std::nullopt);
    EXPECT_EQ(view->profilePage(), nullptr);
    EXPECT_NE(view->panoramaStrip(), nullptr);
}

}  // namespace
}  // namespace nappaw::test
