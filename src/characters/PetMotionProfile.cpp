/*
 * Maps species to text and back, and derives a skin's motion traits from its id by changing only
 * what differs from the struct's defaults.
 */
#include "characters/PetMotionProfile.hpp"

#include <array>
#include <utility>

namespace nappaw {

std::string_view rawValue(PetSpecies species) {
    switch (species) {
        case PetSpecies::cat: return "cat";
        case PetSpecies::dog: return "dog";
        case PetSpecies::plush: return "plush";
    }
    // Reached only by a value outside the enum.
    return "cat";
}

std::optional<PetSpecies> petSpeciesFromRawValue(std::string_view text) {
    // The search covers just the species listed here, so a new one needs an entry as well as a
    // name in rawValue.
    for (PetSpecies species : {PetSpecies::cat, PetSpecies::dog, PetSpecies::plush}) {
        if (rawValue(species) == text) return species;
    }
    return std::nullopt;
}

PetMotionProfile::PetMotionProfile(std::string id) : skinID(std::move(id)) {
    // Ids compare exactly: anything unknown, custom packs included, moves like the cat.
    if (skinID == "builtin.zodu") {
        species = PetSpecies::dog;
        canLedgeGrab = false;
    } else if (skinID == "builtin.pelko" || skinID == "builtin.emoji3d") {
        species = PetSpecies::plush;
        landing = PetLandingStyle::squash(0.24);
        settleSquash = true;
        canLedgeGrab = false;
    }
}

}  // namespace nappaw
