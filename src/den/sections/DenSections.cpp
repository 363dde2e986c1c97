/*
 * Gathers the den's live sources behind one object and passes their current values to the
 * furniture, panorama and sidebar functions. Data is pulled: each getter reads the services when
 * called and caches nothing. Change is pushed: the constructor's subscriptions all lead to one
 * scheduler, which raises the revision counter in a later run loop task. A view therefore watches
 * the counter and asks the getters again when it moves.
 */
#include "den/sections/DenSections.hpp"

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RunLoop.hpp"
#include "characters/SkinCatalog.hpp"
#include "den/MacComingSoonPet.hpp"
#include "den/sections/DenFurnitureInUse.hpp"
#include "props/MacPropCatalog.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw {

namespace {
// Announced by the custom avatar store whenever the installed packs change.
constexpr const char* kDenSectionsPacksDidChange = "CustomAvatarStore.didChange";
}  // namespace

// self_ holds this object's address for queued tasks, and the subscriptions capture the same
// address, so the object must stay where it was built.
DenSections::DenSections(DenSectionsServices services)
    : services_(std::move(services)), self_(std::make_shared<DenSections*>(this)) {
    // The parameter has been moved from by now, so the body has to read services_.
    PlaygroundWorld& world = services_.world;
    // The generic parameter lets one handler serve publishers of different value types. The new
    // value is ignored because getters read the source again.
    const auto changed = [this](const auto&) { scheduleRevision(); };
    subscriptions_.push_back(world.props().subscribe(changed));
    subscriptions_.push_back(world.manualWandUntil().subscribe(changed));
    subscriptions_.push_back(world.presence().location().subscribe(changed));
    subscriptions_.push_back(world.presence().willChange.subscribe(changed));
    // Null entries are allowed in the list and skipped.
    for (const Published<std::uint64_t>* source : services_.changeSources)
        if (source) subscriptions_.push_back(source->subscribe(changed));
    if (services_.notifications) {
        subscriptions_.push_back(services_.notifications->observe(std::string(SkinCatalog::kUserDidPickSkinNotification),
                                                                  [this] { scheduleRevision(); }));
        subscriptions_.push_back(
            services_.notifications->observe(kDenSectionsPacksDidChange, [this] { scheduleRevision(); }));
    }
}

// Members are destroyed in reverse order of declaration. self_ goes first, so a task still queued
// can no longer reach this object, and the subscriptions go before revision_ and services_.
DenSections::~DenSections() = default;

const MacPropCatalog& DenSections::catalog() const { return services_.world.propCatalog(); }

void DenSections::sourcesChanged() { scheduleRevision(); }

// Changes are merged through a flag. If three sources change before the posted task runs, the
// first posts it and the other two return at once, so a revision of 5 becomes 6 and not 8.
void DenSections::scheduleRevision() {
    if (scheduled_) return;
    scheduled_ = true;
    // The task may run after this object is gone. It holds only a weak pointer, whose lock fails
    // once self_ has been destroyed.
    std::weak_ptr<DenSections*> weak = self_;
    services_.loop.post([weak] {
        const auto self = weak.lock();
        if (!self) return;
        DenSections& sections = **self;
        // The flag is cleared before the counter moves, so a change raised by someone reacting to
        // the new revision posts another task. Cleared afterwards, that change would be swallowed.
        sections.scheduled_ = false;
        sections.revision_.set(sections.revision_.value() + 1);
    });
}

std::int64_t DenSections::lilyStage() const { return DenFurniture::storedLilyStage(services_.appGroupDefaults); }

std::string DenSections::savedSkinID() const {
    return services_.skins ? services_.skins->savedSkinID() : std::string(SkinCatalog::kDefaultSkinID);
}

std::string DenSections::displayedSkinID() const {
    return DenPanorama::displayedSkinID(services_.skins, services_.world.presence(), savedSkinID());
}

MacFurnitureKind DenSections::displayedFurnitureKind() const { return MacFurniture::forSkin(displayedSkinID()); }

bool DenSections::isHere() const { return services_.world.presence().location().value() == MacPetLocation::mac; }

std::string DenSections::locationLabel() const { return services_.locationLabel ? services_.locationLabel() : ""; }

std::string DenSections::petName() const { return services_.world.presence().petName(); }

bool DenSections::isManualWandActive() const { return services_.world.commandsFamily().isManualWandActive(); }

// The stage and the selection are read once and shared by all four lookups, so the cat grass rule
// is judged alike for each piece in one result.
DenPanoramaFurniture DenSections::furniture() const {
    const MacPropSelection& selection = services_.world.props().value();
    const std::int64_t stage = lilyStage();
    const MacPropCatalog& props = catalog();
    return DenPanoramaFurniture{DenFurniture::currentTreeStyle(selection, props, stage),
                                DenFurniture::currentMatStyle(selection, props, stage),
                                DenFurniture::currentWandStyle(selection, props, stage),
                                DenFurniture::placedAccessoryStyles(selection, props, stage)};
}

std::vector<FishCatalogItem> DenSections::festivalCatalogItems() const {
    // The local vector owns the items while the filter works on them, since a span owns nothing.
    // An empty std::function throws when called, hence the test first.
    const auto items = services_.fishCatalog ? services_.fishCatalog() : std::vector<FishCatalogItem>{};
    return DenFurniture::festivalCatalogItems(catalog(), items);
}

std::vector<FishEventProgress> DenSections::activeFestivalEvents() const {
    const auto events = services_.fishEvents ? services_.fishEvents() : std::vector<FishEventProgress>{};
    return DenFurniture::activeFestivalEvents(events);
}

std::vector<std::shared_ptr<const CharacterSkin>> DenSections::companionSkins() const {
    // The static empty list gives the reference below something lasting to bind to when there is
    // no skin catalog.
    static const std::vector<std::shared_ptr<const CharacterSkin>> kNone;
    const auto& builtins = services_.skins ? services_.skins->allSkins() : kNone;
    const auto customs =
        services_.customSkins ? services_.customSkins() : std::vector<std::shared_ptr<const CharacterSkin>>{};
    return DenSidebar::companionSkins(builtins, customs);
}

// Trees, mats and wands are counted as the catalog holds them, without the cat grass rule.
// Accessories are counted after it: three placed, one of them cat grass at stage 2, count at most
// two.
DenSidebarCountInputs DenSections::sidebarCounts() const {
    const auto contents = catalog().contents();
    const MacPropSelection& selection = services_.world.props().value();
    return DenSidebarCountInputs{
        .companionSkins = companionSkins().size(),
        .comingSoonPets = announcedComingSoonPets().size(),
        .trees = contents->trees.size(),
        .mats = contents->mats.size(),
        .wands = contents->wands.size(),
        .placedAccessories = DenFurniture::placedAccessoryStyles(selection, catalog(), lilyStage()).size(),
        .activeFestivalEvents = activeFestivalEvents().size(),
        .festivalItems = festivalCatalogItems().size(),
    };
}

std::vector<DenSidebarSection> DenSections::sidebarSections(MacDenCategory selected) const {
    return DenSidebar::sections(selected, sidebarCounts(), hasUpdateBadge());
}

bool DenSections::hasUpdateBadge() const { return services_.hasUpdateBadge && services_.hasUpdateBadge(); }

std::string DenSections::panoramaPlaceText() const { return DenPanorama::placeText(isHere(), locationLabel()); }

std::string DenSections::panoramaLine(const std::optional<std::string>& previewLine) const {
    return DenPanorama::line(previewLine, isHere(), locationLabel());
}

// Reads the same two facts as the press handler, so label and action agree as long as the world
// has not changed in between.
DenPanoramaButton DenSections::panoramaButton() const {
    return DenPanorama::button(isHere(), isManualWandActive());
}

DenFishWallet DenSections::fishWallet() const {
    return services_.fishWallet ? services_.fishWallet() : DenFishWallet{};
}

}  // namespace nappaw
