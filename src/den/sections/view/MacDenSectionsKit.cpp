/*
 * Builds the den's regions (panorama strip, sidebar and category page) and connects them to the
 * world, the router and the view state. Each region gets its own DenSections, owned by a keeper
 * object that is a child of the region's widget and so lives as long as it does. Shelves are
 * filled by a refresh closure that runs once when the shelf is built and again on the changes it
 * subscribes to. Taps go the other way: a handler acts on the world or the skins, and apply()
 * writes the outcome into the router and the view state, which the regions watch. Many closures
 * hold references to the kit, the router and the state, so these must outlive the widgets.
 */
#include "den/sections/view/MacDenSectionsKit.hpp"

#include <QObject>

#include <algorithm>
#include <QWidget>

#include "base/Defaults.hpp"
#include "characters/CharacterSkin.hpp"
#include "characters/SkinCatalog.hpp"
#include "den/MacComingSoonPet.hpp"
#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "den/sections/DenFurnitureInUse.hpp"
#include "den/sections/view/MacDenSidebarView.hpp"
#include "den/shelves/LilyEasterEggStage.hpp"
#include "den/shelves/MacAccessoryShelf.hpp"
#include "den/shelves/MacCompanionShelf.hpp"
#include "den/shelves/MacFestivalShelf.hpp"
#include "den/shelves/MacFurnitureShelf.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "den/shelves/view/MacAccessoryShelfView.hpp"
#include "den/shelves/view/MacCompanionShelfView.hpp"
#include "den/shelves/view/MacFestivalShelfView.hpp"
#include "den/shelves/view/MacFurnitureShelfView.hpp"
#include "den/shelves/view/MacLilyEasterEggPanel.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/WandInputMonitor.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

// Keeps what a region needs for as long as the region lives: its sections and the
// subscriptions that refresh it. Parented to the region's widget.
class DenKitKeeper final : public QObject {
public:
    explicit DenKitKeeper(QObject* owner) : QObject(owner) {}
    std::unique_ptr<DenSections> sections;
    // Declared after sections, so it is destroyed first: the callbacks are dropped before the
    // sections they refer to.
    std::vector<Subscription> subscriptions;
};

// The lily stage lives in the defaults, which publish nothing: a claim in the lily panel
// announces itself through the view state, and every region reads the stage again.
DenKitKeeper& denKitKeep(QWidget& widget, std::unique_ptr<DenSections> sections, MacDenViewState& state) {
    auto* keeper = new DenKitKeeper(&widget);
    keeper->sections = std::move(sections);
    // Taken after the move on purpose. The sections stay at the same heap address, so references
    // handed out earlier to the widget remain valid too.
    DenSections& kept = *keeper->sections;
    keeper->subscriptions.push_back(state.lilyStage.subscribe([&kept](const int&) { kept.sourcesChanged(); }));
    return *keeper;
}

// Maps the three grid bodies to their furniture shelf and the rest to nullopt, which makeBody
// takes as the sign to look at its own switch. The cases are spelled out without a default so that
// a compiler can warn about a new enum value.
std::optional<MacFurnitureShelfKind> denKitFurnitureKind(DenCategoryBody body) {
    switch (body) {
        case DenCategoryBody::treeGrid: return MacFurnitureShelfKind::trees;
        case DenCategoryBody::matGrid: return MacFurnitureShelfKind::beds;
        case DenCategoryBody::wandGrid: return MacFurnitureShelfKind::wands;
        case DenCategoryBody::companionsShelf:
        case DenCategoryBody::accessoriesShelf:
        case DenCategoryBody::festivalShelf:
        case DenCategoryBody::todayRecord:
        case DenCategoryBody::none: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> denKitInUseID(MacFurnitureShelfKind kind, const DenPanoramaFurniture& furniture) {
    switch (kind) {
        case MacFurnitureShelfKind::trees: return furniture.tree.style.id;
        case MacFurnitureShelfKind::beds:
            // The mat is optional: without one no id is returned, so no bed tile is marked as in
            // use. Tree and wand always supply an id.
            return furniture.mat ? std::optional<std::string>(furniture.mat->style.id) : std::nullopt;
        case MacFurnitureShelfKind::wands: return furniture.wand.style.id;
    }
    return std::nullopt;
}

}  // namespace

MacDenSectionsKit::MacDenSectionsKit(MacDenSectionsKitServices services) : services_(std::move(services)) {
    // Fallback overlay for when the services bring none; the festival shelf relies on one of the
    // two being there.
    if (!services_.festivalOverlay) ownOverlay_ = std::make_unique<MacFestivalOverlayState>();
}

MacDenSectionsKit::~MacDenSectionsKit() = default;

std::unique_ptr<DenSections> MacDenSectionsKit::makeSections() const {
    return std::make_unique<DenSections>(DenSectionsServices{
        .loop = services_.loop,
        .world = services_.world,
        .appGroupDefaults = services_.appGroupDefaults,
        .skins = services_.skins,
        .notifications = services_.notifications,
        .customSkins = services_.customSkins,
        .locationLabel = services_.locationLabel,
        .fishWallet = services_.fishWallet,
        .fishCatalog = services_.fishCatalog,
        .fishEvents = services_.fishEvents,
        .hasUpdateBadge = services_.hasUpdateBadge,
        .changeSources = services_.changeSources,
    });
}

MacShelfLocks MacDenSectionsKit::shelfLocks() const {
    // Without an ownership check the result is a default MacShelfLocks. Otherwise the catalog is
    // fetched at each call, so callers ask again for each refresh or tap and do not keep an old
    // copy.
    if (!services_.ownsItem) return {};
    return {.catalog = services_.fishCatalog ? services_.fishCatalog() : std::vector<FishCatalogItem>{},
            .owns = services_.ownsItem};
}

// Carries a tap's outcome into the shared state. Each field is optional, and an absent one leaves
// its target as it was, so a tap that sets a preview line does not close the lily panel.
void MacDenSectionsKit::apply(const MacShelfTapOutcome& outcome, MacDenRouter& router, MacDenViewState& state) {
    if (outcome.inlineLockedItemID) {
        // Old feedback is cleared before the new locked item is announced, so whoever reacts to
        // the item does not find a message about the previous one.
        state.inlineFeedback.set(std::nullopt);
        router.inlineLockedItemID.set(*outcome.inlineLockedItemID);
    }
    if (outcome.previewLine) state.previewLine.set(*outcome.previewLine);
    if (outcome.showLilyPanel) state.showLilyPanel.set(*outcome.showLilyPanel);
    if (outcome.profileItemID) router.profileItemID.set(*outcome.profileItemID);
}

MacDenPanoramaStrip* MacDenSectionsKit::makePanoramaStrip(MacDenRouter&, MacDenViewState& state, QWidget* parent) {
    auto sections = makeSections();
    // The strip reads the sections in its constructor, while the keeper needs the finished strip
    // as its parent. Hence the order: sections, widget, then the keeper taking ownership.
    auto* strip = new MacDenPanoramaStrip(*sections, services_.environment, services_.stripPictures,
                                          services_.playBallFlick, parent);
    DenKitKeeper& keeper = denKitKeep(*strip, std::move(sections), state);
    keeper.subscriptions.push_back(state.previewLine.observe(
        [strip](const std::optional<std::string>& line) { strip->setPreviewLine(line); }));
    return strip;
}

MacDenSidebarView* MacDenSectionsKit::makeSidebar(MacDenRouter& router, MacDenViewState& state, QWidget* parent) {
    auto sections = makeSections();
    auto* sidebar = new MacDenSidebarView(*sections, services_.environment, parent);
    DenKitKeeper& keeper = denKitKeep(*sidebar, std::move(sections), state);
    // A selection is written to the router and nothing else. The sidebar changes its own category
    // through the observer below, so a category set from elsewhere takes the same path.
    sidebar->onSelectCategory = [&router](MacDenCategory category) { router.category.set(category); };
    sidebar->onCloseLilyPanel = [&state] { state.showLilyPanel.set(false); };
    keeper.subscriptions.push_back(
        router.category.observe([sidebar](const MacDenCategory& category) { sidebar->setCategory(category); }));
    return sidebar;
}

MacDenCategoryContent* MacDenSectionsKit::makeCategoryPage(MacDenRouter& router, MacDenViewState& state,
                                                          MacDenCategory category, double artHeight,
                                                          QWidget* parent) {
    auto sections = makeSections();
    // Taken before the unique_ptr is moved away, because both factories go on using it for as long
    // as the page lives. They can already run inside the page's constructor, when the local
    // pointer still owns the sections.
    DenSections& shared = *sections;
    auto* page = new MacDenCategoryContent(
        shared, services_.environment,
        [this, &shared, &router, &state](const MacDenCategoryContent::BodyRequest& request, QWidget* bodyParent) {
            return makeBody(shared, router, state, request, bodyParent);
        },
        [this, &shared, &router, &state](QWidget* panelParent) -> QWidget* {
            PlaygroundWorld& world = services_.world;
            Defaults& suite = services_.appGroupDefaults;
            // Runs each time the panel is opened, so the stage, the pet's name, the balance and
            // the dodges are read afresh.
            const LilyEasterEggStage stage = loadLilyEasterEggStage(suite);
            MacLilyEasterEggPanelInputs inputs;
            inputs.stage = stage;
            inputs.setStage = [&suite, &state, &shared](LilyEasterEggStage next) {
                // Stored before it is announced: subscribers to lilyStage read the stage back from
                // the defaults and would otherwise find the old one.
                storeLilyEasterEggStage(suite, next);
                state.lilyStage.set(static_cast<int>(rawValue(next)));
                shared.sourcesChanged();
            };
            inputs.petName = shared.petName();
            inputs.realFishBalance = shared.fishWallet().displayBalance;
            // Fills the two inputs that depend on what stands on the desk. Shared by the first
            // build and the later updates, so both apply the same rules.
            const auto fillDesk = [&world](MacLilyEasterEggPanelInputs& in) {
                const auto& placed = world.props().value().accessoryIDs;
                in.catGrassPlaced = std::find(placed.begin(), placed.end(), DenFurniture::kCatGrassID) != placed.end();
                in.canAddAccessory = world.propsFamily().canAddAccessory();
            };
            fillDesk(inputs);
            inputs.onClaimCatGrass = [&world, &router, &state] { apply(claimCatGrass(world), router, state); };
            inputs.onPlaceCatGrass = [&world, &router, &state] { apply(placeCatGrass(world), router, state); };
            inputs.onPreviewLine = [&state](const std::string& line) { state.previewLine.set(line); };
            inputs.storedDodges = suite.integer(kLilyEasterEggDodgesKey);
            inputs.playCue = services_.playCue;
            auto* panel = new MacLilyEasterEggPanel(services_.loop, suite, std::move(inputs), services_.environment,
                                                    panelParent);
            // The desk changes under the open panel (a claim places the pot): its button row follows.
            auto* keeper = new DenKitKeeper(panel);
            keeper->subscriptions.push_back(world.props().subscribe([panel, fillDesk](const auto&) {
                // Starts from the panel's current inputs, so the callbacks and the other values
                // survive and just the desk part is replaced. The keeper is a child of the panel,
                // which ends the subscription when the panel is closed.
                MacLilyEasterEggPanelInputs next = panel->inputs();
                fillDesk(next);
                panel->setInputs(std::move(next));
            }));
            return panel;
        },
        parent);
    DenKitKeeper& keeper = denKitKeep(*page, std::move(sections), state);
    // Both setters may rebuild the body that the constructor made for the initial category; the
    // shelf that remains is the one for this category and art height.
    page->setShelfArtHeight(artHeight);
    page->setCategory(category);
    keeper.subscriptions.push_back(
        state.showLilyPanel.observe([page](const bool& shown) { page->setLilyPanelShown(shown); }));
    return page;
}

// Makes the shelf for one request, or returns null for no body. The art height is copied into the
// closures and stays fixed for the shelf's life, which works because the page builds a new body
// when the height changes.
QWidget* MacDenSectionsKit::makeBody(DenSections& sections, MacDenRouter& router, MacDenViewState& state,
                                     const MacDenCategoryContent::BodyRequest& request, QWidget* parent) {
    PlaygroundWorld& world = services_.world;
    const double artHeight = request.shelfArtHeight;
    if (const auto kind = denKitFurnitureKind(request.body)) {
        auto* shelf = new MacFurnitureShelfView(*kind, services_.environment, services_.shelfPictures, parent);
        const auto refresh = [this, shelf, kind, &sections, artHeight] {
            auto tiles = furnitureShelfTiles(*kind, sections.catalog(), denKitInUseID(*kind, sections.furniture()));
            // The locks are applied to the finished tiles before the shelf sees them, using the
            // ownership known at this moment.
            shelfLocks().lock(tiles);
            shelf->setTiles(tiles, artHeight);
        };
        refresh();
        shelf->onChoose = [this, kind, &world, &router, &state, refresh](const std::string& tileID) {
            // A style not redeemed yet is not put to use: its redeem strip opens under the shelf.
            if (const auto locked = shelfLocks().tapLocked(tileID)) {
                apply(*locked, router, state);
                return;
            }
            // Choosing an owned tile closes a redeem strip left open by an earlier tap on a locked
            // one.
            router.inlineLockedItemID.set(std::nullopt);
            // The modifier key is read at the time of the tap, so a key changed since the shelf
            // was built is the one passed on.
            const WandModifierKey key = world.wandInput().modifierKey().value();
            apply(chooseFurnitureTile(*kind, world, world.propCatalog(), tileID, key), router, state);
            // Marks the new choice in the tiles at once, without waiting for the sections to
            // publish a revision.
            refresh();
        };
        auto* keeper = new DenKitKeeper(shelf);
        keeper->subscriptions.push_back(sections.revision().subscribe([refresh](std::uint64_t) { refresh(); }));
        // A redeem in the strip unlocks the tile.
        keeper->subscriptions.push_back(state.ownershipRevision.subscribe([refresh](std::int64_t) { refresh(); }));
        return shelf;
    }
    switch (request.body) {
        case DenCategoryBody::companionsShelf: {
            // No catalog means no companions to list, and the page then shows no body.
            if (!services_.skins) return nullptr;
            SkinCatalog& skins = *services_.skins;
            auto* shelf = new MacCompanionShelfView(services_.environment, services_.shelfPictures, parent);
            const auto walking = [&world](std::string_view id) { return world.presence().skinSupportsWalking(id); };
            // A copy of the function, which may be empty; refresh then works with an empty custom
            // list.
            const auto customs = services_.customSkins;
            const auto refresh = [shelf, &skins, walking, customs, artHeight] {
                const MacSkinList custom = customs ? customs() : MacSkinList{};
                MacSkinList previews = skins.allSkins();
                // Companion tiles take the catalog and the custom skins as separate arguments,
                // while the coming-soon tiles look through one joined list, catalog skins first.
                previews.insert(previews.end(), custom.begin(), custom.end());
                shelf->setTiles(companionTiles(skins, custom, walking),
                                comingSoonTiles(announcedComingSoonPets(), previews), artHeight);
            };
            refresh();
            shelf->onChooseCompanion = [&skins, &router, &state, refresh](const std::string& skinID) {
                std::shared_ptr<const CharacterSkin> skin = skins.skin(skinID);
                // The catalog may answer with no skin or with one under another id. Either way the
                // tap changes nothing, so a different companion is not chosen by mistake.
                if (!skin || skin->id() != skinID) return;
                apply(chooseCompanion(skins, *skin), router, state);
                refresh();
            };
            shelf->onTapComingSoon = [&router, &state](const std::string& id) {
                // Looks the tapped id up among the announced pets; an id that is not there has no
                // effect.
                for (const MacComingSoonPet& pet : announcedComingSoonPets())
                    if (pet.id == id) apply(tapComingSoon(pet), router, state);
            };
            auto* keeper = new DenKitKeeper(shelf);
            keeper->subscriptions.push_back(sections.revision().subscribe([refresh](std::uint64_t) { refresh(); }));
            return shelf;
        }
        case DenCategoryBody::accessoriesShelf: {
            auto* shelf = new MacAccessoryShelfView(services_.environment, services_.shelfPictures, parent);
            // Copied because the request belongs to the page and is overwritten at its next
            // rebuild, while these closures run long after. The copy does not go stale, since the
            // page makes a new shelf when the list of ids changes.
            const std::vector<MacAccessoryStyle> listed = request.accessories;
            const auto refresh = [this, shelf, &world, &sections, &state, listed, artHeight] {
                MacAccessoryShelfModel model = accessoryShelfModel(world, listed);
                shelfLocks().lock(model.tiles);
                shelf->setModel(std::move(model), artHeight,
                                loadLilyEasterEggStage(services_.appGroupDefaults), state.showLilyPanel.value(),
                                sections.petName());
            };
            refresh();
            shelf->onToggle = [this, &world, &router, &state, listed, refresh](const std::string& id) {
                // Builds the model again at the tap, so whether the accessory is placed reflects
                // the desk now and not the last refresh.
                const auto model = accessoryShelfModel(world, listed);
                for (std::size_t i = 0; i < listed.size(); ++i) {
                    if (listed[i].style.id != id) continue;
                    // Tiles and listed styles are matched by position: a tap on the id of
                    // listed[1] reads tiles[1].selected. A missing tile counts as not placed.
                    const bool placed = i < model.tiles.size() && model.tiles[i].selected;
                    // One not redeemed yet opens its redeem strip; one standing out is taken
                    // away all the same.
                    if (!placed) {
                        if (const auto locked = shelfLocks().tapLocked(id)) {
                            apply(*locked, router, state);
                            return;
                        }
                    }
                    router.inlineLockedItemID.set(std::nullopt);
                    apply(toggleAccessoryTile(world, listed[i].style, placed), router, state);
                    break;
                }
                refresh();
            };
            // Goes through the view state: the page observes showLilyPanel and makes the panel,
            // and the subscription below refreshes this shelf, whose model takes the same flag.
            shelf->onOpenLilyPanel = [&router, &state] { apply(openLilyPanel(), router, state); };
            auto* keeper = new DenKitKeeper(shelf);
            keeper->subscriptions.push_back(sections.revision().subscribe([refresh](std::uint64_t) { refresh(); }));
            keeper->subscriptions.push_back(state.showLilyPanel.subscribe([refresh](const bool&) { refresh(); }));
            // Redeeming an item is announced apart from the sections' revision, so this is what
            // takes the lock off its tile.
            keeper->subscriptions.push_back(state.ownershipRevision.subscribe([refresh](std::int64_t) { refresh(); }));
            return shelf;
        }
        case DenCategoryBody::festivalShelf: {
            // The constructor creates ownOverlay_ exactly when the services have no overlay, so
            // the dereference finds an object in either case.
            MacFestivalOverlayState& overlay = services_.festivalOverlay ? *services_.festivalOverlay : *ownOverlay_;
            auto* shelf = new MacFestivalShelfView(services_.environment, services_.shelfPictures, overlay, parent);
            const auto refresh = [shelf, &sections, artHeight] {
                shelf->setContent(sections.activeFestivalEvents(), festivalItemTiles(sections.festivalCatalogItems()),
                                  artHeight);
            };
            refresh();
            // Opening an item does not touch the shelf's content, so no refresh follows; the
            // outcome just goes to the router and the state.
            shelf->onOpenItem = [&router, &state](const std::string& id) {
                apply(openFestivalItem(id), router, state);
            };
            auto* keeper = new DenKitKeeper(shelf);
            keeper->subscriptions.push_back(sections.revision().subscribe([refresh](std::uint64_t) { refresh(); }));
            return shelf;
        }
        case DenCategoryBody::todayRecord:
            // The day's record comes from a factory in the services; without it the page keeps its
            // header and has no body.
            return services_.makeTodayPage ? services_.makeTodayPage(state, parent) : nullptr;
        // The grids were served above through denKitFurnitureKind and are listed here to keep the
        // switch complete.
        case DenCategoryBody::treeGrid:
        case DenCategoryBody::matGrid:
        case DenCategoryBody::wandGrid:
        case DenCategoryBody::none: return nullptr;
    }
    return nullptr;
}

}  // namespace nappaw
