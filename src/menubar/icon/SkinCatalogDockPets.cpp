/*
 * Answers the dock icon's questions about pets from the skin catalog, the walking check and the
 * custom pack store.
 */
#include "menubar/icon/SkinCatalogDockPets.hpp"

#include "characters/SkinCatalog.hpp"
#include "characters/packs/CustomAvatarStore.hpp"

namespace nappaw {

SkinCatalogDockPets::SkinCatalogDockPets(const SkinCatalog& catalog, WalkingCheck skinSupportsWalking,
                                         const CustomAvatarStore* store)
    : catalog_(catalog), skinSupportsWalking_(std::move(skinSupportsWalking)), store_(store) {}

std::string SkinCatalogDockPets::displayedSkinID(std::string_view storedSkinID) const {
    std::string id = catalog_.resolvedSkinID(storedSkinID);
    // An unset check is skipped, since calling an empty std::function throws; the id then stays as
    // the catalog resolved it.
    if (skinSupportsWalking_ && !skinSupportsWalking_(id)) return std::string(SkinCatalog::kDefaultSkinID);
    return id;
}

std::optional<std::int64_t> SkinCatalogDockPets::installedPackVersion(std::string_view packId) const {
    // Without a store, every pack counts as not installed.
    if (!store_) return std::nullopt;
    for (const auto& pack : store_->installed().value()) {
        if (pack.packId == packId) return pack.version;
    }
    return std::nullopt;
}

}  // namespace nappaw
