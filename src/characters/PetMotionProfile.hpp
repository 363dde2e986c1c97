#pragma once
// Per-skin motion traits: how the pet lands, settles, is lifted and grabs ledges.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

enum class PetSpecies : std::uint8_t { cat, dog, plush };

std::string_view rawValue(PetSpecies species);
std::optional<PetSpecies> petSpeciesFromRawValue(std::string_view text);

struct PetLandingStyle {
    enum class Kind : std::uint8_t { squash, noBounce };

    Kind kind = Kind::noBounce;
    double seconds = 0;  // squash only

    static constexpr PetLandingStyle squash(double seconds) { return {Kind::squash, seconds}; }
    static constexpr PetLandingStyle noBounce() { return {Kind::noBounce, 0}; }

    // Two noBounce styles are equal whatever their seconds.
    friend constexpr bool operator==(const PetLandingStyle& a, const PetLandingStyle& b) {
        if (a.kind != b.kind) return false;
        return a.kind == Kind::noBounce || a.seconds == b.seconds;
    }
};

struct PetMotionProfile {
    std::string skinID;
    PetSpecies species = PetSpecies::cat;
    PetLandingStyle landing = PetLandingStyle::noBounce();
    bool settleSquash = false;
    bool canScruff = true;
    bool canLedgeGrab = true;
    double sizeScale = 1.0;  // applied to "petSizePt"

    PetMotionProfile() = default;
    // The traits of a skin id, compared exactly; unknown ids (custom packs) move like the cat.
    explicit PetMotionProfile(std::string skinID);

    friend bool operator==(const PetMotionProfile&, const PetMotionProfile&) = default;
};

}  // namespace nappaw
