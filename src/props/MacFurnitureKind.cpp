/*
 * Picks the furniture by searching a skin's id, case-sensitively, for known fragments.
 */
#include "props/MacFurnitureKind.hpp"

namespace nappaw::MacFurniture {

MacFurnitureKind forSkin(std::string_view skinID) {
    // Tested first, so an id holding both "zodu" and "pelko" gets the dog bed.
    if (skinID.find("zodu") != std::string_view::npos) return MacFurnitureKind::dogBed;
    if (skinID.find("pelko") != std::string_view::npos || skinID.find("emoji") != std::string_view::npos) {
        return MacFurnitureKind::cushion;
    }
    return MacFurnitureKind::catTree;
}

}  // namespace nappaw::MacFurniture
