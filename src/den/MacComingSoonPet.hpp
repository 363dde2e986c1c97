#pragma once
// A companion announced on the companions shelf before it can be chosen. None is announced
// now, so the shelf shows no coming-soon tile.
#include <optional>
#include <span>
#include <string>

namespace nappaw {

struct MacComingSoonPet {
    std::string id;
    std::string displayName;  // localized
    std::optional<std::string> previewSkinID;
    std::optional<std::string> previewAssetName;
    std::optional<std::string> catalogItemID;
    std::string fallbackSymbol;  // a symbol name, shown without a preview

    friend bool operator==(const MacComingSoonPet&, const MacComingSoonPet&) = default;
};

// The announced companions, in shelf order.
std::span<const MacComingSoonPet> announcedComingSoonPets();

}  // namespace nappaw
