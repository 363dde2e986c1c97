#pragma once
// The furniture the den shows as in use, read from the world's prop selection: the cat tree,
// the bed and the wand in use, the accessories standing on the desktop, and the fish
// catalog's items for the festival shelf. An id that cannot be used yet (the cat grass before
// the white-lily story is claimed) or that the catalog does not know gives the default piece
// of its kind; the selection itself is never changed here. Computed afresh on every call.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fish/wire/FishWire.hpp"
#include "props/MacPropStyle.hpp"

namespace nappaw {

class Defaults;
class MacPropCatalog;
struct MacPropSelection;

namespace DenFurniture {

inline constexpr std::string_view kLilyStageKey = "easterEgg.whiteLily.stage.v1";
// The white-lily story's last stage: from then on the cat grass is earned.
inline constexpr std::int64_t kLilyClaimedStage = 4;
inline constexpr std::string_view kDefaultTreeID = "tree1";
inline constexpr std::string_view kDefaultMatID = "mat2";
inline constexpr std::string_view kDefaultWandID = "wand3";
inline constexpr std::string_view kNoMatID = "none";
inline constexpr std::string_view kCatGrassID = "catgrass";
inline constexpr std::string_view kCatGrassItemID = "furn.mac.catgrass";
// Fish catalog ids of this computer's furniture start with this.
inline constexpr std::string_view kMacFurniturePrefix = "furn.mac.";

// A stored stage limited to 0...4 (absent: 0).
std::int64_t clampedLilyStage(std::optional<std::int64_t> stored);
// The stage stored in the app-group suite (pass the standard suite when it cannot be opened).
std::int64_t storedLilyStage(const Defaults& appGroup);
// Every id can be used but the cat grass, which can once the stage is claimed.
bool catGrassRuleAllows(std::string_view propID, std::int64_t lilyStage);

MacTreeStyle currentTreeStyle(const MacPropSelection& selection, const MacPropCatalog& catalog,
                              std::int64_t lilyStage);
// None when no bed is chosen (no id, an empty id, or "none").
std::optional<MacMatStyle> currentMatStyle(const MacPropSelection& selection, const MacPropCatalog& catalog,
                                           std::int64_t lilyStage);
MacWandStyle currentWandStyle(const MacPropSelection& selection, const MacPropCatalog& catalog,
                              std::int64_t lilyStage);
// In placing order; ids the rule forbids or the catalog does not know are skipped.
std::vector<MacAccessoryStyle> placedAccessoryStyles(const MacPropSelection& selection,
                                                     const MacPropCatalog& catalog, std::int64_t lilyStage);
// The fish catalog's items less companions and the furniture this computer's own shelves
// already offer, in catalog order.
std::vector<FishCatalogItem> festivalCatalogItems(const MacPropCatalog& catalog,
                                                  std::span<const FishCatalogItem> fishCatalog);
// The fish store's festival events that have not expired, in its order.
std::vector<FishEventProgress> activeFestivalEvents(std::span<const FishEventProgress> events);

}  // namespace DenFurniture
}  // namespace nappaw
