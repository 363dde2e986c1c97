#pragma once
// What the den's sections read, gathered in one place: the world's prop selection and
// presence, the skin in use, the stored white-lily stage, the fish wallet and catalog and the
// updater's badge, turned into what the sidebar, the panorama strip, the fish capsule and the
// category page show. Every value is computed afresh when asked; `revision` moves once, on the
// next turn of the run loop, after any number of the observed sources changed.
// Main actor only. One per den window; everything in the services outlives it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Published.hpp"
#include "den/MacDenCategory.hpp"
#include "den/sections/DenFishCapsule.hpp"
#include "den/sections/DenPanoramaModel.hpp"
#include "den/sections/DenSidebarModel.hpp"
#include "fish/wire/FishWire.hpp"
#include "props/MacFurnitureKind.hpp"

namespace nappaw {

class CharacterSkin;
class Defaults;
class MacPropCatalog;
class NotificationCenter;
class PlaygroundWorld;
class RunLoop;
class SkinCatalog;

struct DenSectionsServices {
    RunLoop& loop;
    PlaygroundWorld& world;
    // The white-lily stage: the app-group suite, or the standard suite when it cannot be opened.
    const Defaults& appGroupDefaults;
    // The skin choice; none: the cat.
    const SkinCatalog* skins = nullptr;
    // Skin picks and custom pack changes are announced here; none: not followed.
    NotificationCenter* notifications = nullptr;
    // The installed custom packs as skins (none: no packs).
    std::function<std::vector<std::shared_ptr<const CharacterSkin>>()> customSkins;
    // The words for where the pet is, after "在" and "现在在" (none: empty).
    std::function<std::string()> locationLabel;
    // The fish store's wallet, catalog and events (none: an empty wallet, nothing listed).
    std::function<DenFishWallet()> fishWallet;
    std::function<std::vector<FishCatalogItem>()> fishCatalog;
    std::function<std::vector<FishEventProgress>()> fishEvents;
    // The updater's red dot (none: no dot).
    std::function<bool()> hasUpdateBadge;
    // Further sources whose changes rebuild the sections (the fish store's and the
    // updater's change counters, ...).
    std::vector<const Published<std::uint64_t>*> changeSources;
};

class DenSections {
public:
    explicit DenSections(DenSectionsServices services);
    ~DenSections();
    DenSections(const DenSections&) = delete;
    DenSections& operator=(const DenSections&) = delete;

    PlaygroundWorld& world() const { return services_.world; }
    RunLoop& loop() const { return services_.loop; }
    const SkinCatalog* skins() const { return services_.skins; }
    NotificationCenter* notifications() const { return services_.notifications; }
    const MacPropCatalog& catalog() const;

    // Moves (once per turn) after an observed source changed.
    const Published<std::uint64_t>& revision() const { return revision_; }
    // For sources that have no publisher of their own.
    void sourcesChanged();

    std::int64_t lilyStage() const;
    std::string savedSkinID() const;
    std::string displayedSkinID() const;
    MacFurnitureKind displayedFurnitureKind() const;
    bool isHere() const;
    std::string locationLabel() const;
    std::string petName() const;
    bool isManualWandActive() const;

    // The furniture in use and on the desktop.
    DenPanoramaFurniture furniture() const;
    std::vector<FishCatalogItem> festivalCatalogItems() const;
    std::vector<FishEventProgress> activeFestivalEvents() const;
    std::vector<std::shared_ptr<const CharacterSkin>> companionSkins() const;

    DenSidebarCountInputs sidebarCounts() const;
    std::vector<DenSidebarSection> sidebarSections(MacDenCategory selected) const;
    bool hasUpdateBadge() const;

    std::string panoramaPlaceText() const;
    std::string panoramaLine(const std::optional<std::string>& previewLine) const;
    DenPanoramaButton panoramaButton() const;
    DenFishWallet fishWallet() const;

private:
    void scheduleRevision();

    DenSectionsServices services_;
    Published<std::uint64_t> revision_{0};
    std::vector<Subscription> subscriptions_;
    bool scheduled_ = false;
    std::shared_ptr<DenSections*> self_;
};

}  // namespace nappaw
