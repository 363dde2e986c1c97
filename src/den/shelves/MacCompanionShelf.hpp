#pragma once
// The companions shelf: one tile per look the pet can wear on the desktop (the art cat and
// the installed custom packs), the look in use marked, and below it the announced
// companions that are not ready yet.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "den/MacComingSoonPet.hpp"
#include "den/shelves/MacShelfTile.hpp"

namespace nappaw {

class CharacterSkin;
class SkinCatalog;

using MacSkinList = std::vector<std::shared_ptr<const CharacterSkin>>;
// The presence store's check that a skin's clips can walk.
using MacSkinWalkingCheck = std::function<bool(std::string_view skinID)>;

// The live picture of a companion, as a share of the art height.
inline constexpr double kCompanionPictureShare = 0.79;
inline constexpr double kComingSoonPictureShare = 0.72;
inline constexpr double kComingSoonSkinOpacity = 0.82;
inline constexpr double kComingSoonAssetOpacity = 0.86;
inline constexpr double kComingSoonSymbolOpacity = 0.65;

// The art cat and every custom pack, in that order; no other built-in look.
MacSkinList companionSkins(const MacSkinList& allSkins, const MacSkinList& customSkins);
// The stored look as the catalog resolves it; the art cat when that look cannot walk.
std::string companionInUse(const SkinCatalog& skins, const MacSkinWalkingCheck& skinSupportsWalking);

std::vector<MacShelfTile> companionTiles(const SkinCatalog& skins, const MacSkinList& customSkins,
                                         const MacSkinWalkingCheck& skinSupportsWalking);
// previewSkins: every skin a preview may name (all built-ins, then the custom packs).
std::vector<MacShelfTile> comingSoonTiles(std::span<const MacComingSoonPet> pets, const MacSkinList& previewSkins);

// The section's header texts.
std::string comingSoonSectionTitle();
std::string comingSoonSectionCaption();

// A tap on a companion: a look the catalog refuses changes nothing; otherwise it is picked
// (also when it is already in use) and the pet names it.
MacShelfTapOutcome chooseCompanion(SkinCatalog& skins, const CharacterSkin& skin);
MacShelfTapOutcome tapComingSoon(const MacComingSoonPet& pet);

}  // namespace nappaw
