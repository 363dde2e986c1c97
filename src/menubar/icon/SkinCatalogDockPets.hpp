#pragma once
// The pet the application icon shows: the stored skin as the skin catalog resolves it, the
// cat when that skin cannot walk, and the installed packs' versions.
#include <functional>
#include <string_view>

#include "menubar/icon/MacDockIconManager.hpp"

namespace nappaw {

class CustomAvatarStore;
class SkinCatalog;

class SkinCatalogDockPets final : public DockPetSource {
public:
    using WalkingCheck = std::function<bool(std::string_view skinID)>;

    // store may be null (no custom packs); skinSupportsWalking is the presence store's.
    SkinCatalogDockPets(const SkinCatalog& catalog, WalkingCheck skinSupportsWalking, const CustomAvatarStore* store);

    std::string displayedSkinID(std::string_view storedSkinID) const override;
    std::optional<std::int64_t> installedPackVersion(std::string_view packId) const override;

private:
    const SkinCatalog& catalog_;
    WalkingCheck skinSupportsWalking_;
    const CustomAvatarStore* store_;
};

}  // namespace nappaw
